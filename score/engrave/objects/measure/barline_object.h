#pragma once

#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// A bar line through the staves of each part. Place it at its right edge, at the top of the system.
class BarlineObject : public ObjectOf<Measure, ObjectKind::Barline> {
public:
    /// An opening bar line is the repeat sign at the start of the measure.
    BarlineObject(Measure& measure, bool opening) : ObjectOf(measure), opening_(opening) {}

    bool IsOpening() const { return opening_; }
    /// What is drawn: a repeat that begins on the next system is left to that system.
    BarlineStyle Style() const { return style_; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;
    bool IsShown() const override { return !OwnerShowsOnlyText(); }

    bool opening_;
    BarlineStyle style_ = BarlineStyle::Normal;
    std::vector<RectF> segments_;
    std::vector<float> dotHeights_;
};

}  // namespace varnelo
