#pragma once

#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// The number and bracket of a tuplet. Place it at the system's x, on the top line of its staff.
class TupletBracketObject : public SegmentObject<Tuplet, ObjectKind::TupletBracket> {
public:
    using SegmentObject::SegmentObject;

    Event* GetEvent() const override { return Element().first; }
    StaffMeasure* GetStaffMeasure() const override { return SharedStaffMeasure(Element().first, Element().last); }

private:
    void LayOutBetween(const TupletAnchor& start, const TupletAnchor& end) override;
    void LayOutBracket(PointF start, PointF end);
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    /// The bracket before and after the number.
    std::array<std::vector<PointF>, 2> halves_;
    WideString label_;
    RectF labelBox_;
};

class VoltaBracketObject : public SegmentObject<MeasureSpan, ObjectKind::VoltaBracket> {
public:
    using SegmentObject::SegmentObject;

private:
    void LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    std::vector<PointF> points_;
    WideString label_;
    RectF labelBox_;
};

}  // namespace varnelo
