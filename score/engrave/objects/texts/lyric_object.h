#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// The base line of a verse below the top of a staff, in staff units. Each line is as far below the one above it as
/// their fonts need at the score's staff size, so a smaller staff moves its verses further down in staff units.
float LyricLineOffset(const Score& score, const Staff& staff, int verse);

/// A syllable with its hyphens or extender, as far as they lie on one system. Place it at the system's position.
///
/// Segment 0 holds the text and runs to the first line point; segment n runs from point 2n - 1 to point 2n. The line is
/// at the syllable's own height on every system.
class LyricObject : public ObjectOf<TextItem, ObjectKind::Lyric> {
public:
    LyricObject(TextItem& lyric, size_t segment) : ObjectOf(lyric), segment_(segment) {}

    size_t Segment() const { return segment_; }
    /// In millimetres from the object's position; empty for a later segment.
    RectF TextRect() const { return Scaled(textBox_, StaffSizeOf(GetEvent())); }

    Color GetColour(const DrawSettings& settings) const override;
    Event* GetEvent() const override { return Element().target; }
    int BarIndex() const override { return GetEvent() ? GetEvent()->MeasureIndex() : -1; }
    float BarPosition() const override { return Element().XPosition(); }

private:
    void Layout() override;
    void CentreHyphens(bool endsHere);
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;
    bool HasLine() const;

    size_t segment_;
    RectF textBox_;
    PointF lineStart_;
    PointF lineEnd_;
};

}  // namespace varnelo
