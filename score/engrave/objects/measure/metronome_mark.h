#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// A note value with its beats per minute, after the tempo's description if that is shown. Place it at the centre of
/// the note head, or with a description at its left edge.
class MetronomeMark : public ObjectOf<Measure, ObjectKind::MetronomeMark> {
public:
    using ObjectOf::ObjectOf;

    Color GetColour(const DrawSettings& settings) const override;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    void PaintNote(const Painter& painter) const;
    RectF StemRect() const;
    float DotX() const;

    Duration beat_;
    WideString text_;
    WideString description_;
    RectF textBox_;  ///< From the centre of the head.
    float noteX_ = 0;
};

}  // namespace varnelo
