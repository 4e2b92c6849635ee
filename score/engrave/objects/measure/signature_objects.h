#pragma once

#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// Place it at its left edge: on the line that the clef marks, in the middle of a percussion staff, or half a staff
/// unit above the middle of a tablature staff. It is smaller inside a system.
class ClefObject : public ObjectOf<StaffMeasure, ObjectKind::Clef, GlyphElementObject> {
public:
    using ObjectOf::ObjectOf;

    Clef ShownClef() const;
    StaffMeasure* GetStaffMeasure() const override { return &Element(); }

private:
    void Layout() override;
};

/// The accidentals of a key side by side, in staff units.
float KeySignatureWidth(Key key);

/// A key, or the naturals that cancel the one before. Place it at its left edge on the top line.
class KeySignatureObject : public ObjectOf<StaffMeasure, ObjectKind::KeySignature> {
public:
    using ObjectOf::ObjectOf;

    StaffMeasure* GetStaffMeasure() const override { return &Element(); }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    Glyph glyph_ = Glyph::NoGlyph;
    std::vector<PointF> places_;
};

/// In staff units from its left edge on the top line of a five-line staff.
RectF TimeSignatureBounds(const TimeSignature& signature);
void PaintTimeSignature(const Painter& painter, const TimeSignature& signature);

/// The time signature on every shown staff. Place it at its left edge at the top of the system.
class TimeSignatureObject : public ObjectOf<Measure, ObjectKind::TimeSignature> {
public:
    using ObjectOf::ObjectOf;

    bool IsInBar() const override { return false; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    std::vector<float> staffOffsets_;
};

}  // namespace varnelo
