#pragma once

#include <string_view>
#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

enum class BendSegmentType { Bend, PreBend, Release };

/// One change of pitch in a bend curve.
struct BendSegment {
    BendSegmentType type = BendSegmentType::Bend;
    int value = 0;  ///< Where it leads, in quarters of a whole tone.

    bool operator==(const BendSegment&) const = default;
};

std::vector<BendSegment> BendPointsToSegments(const BendCurve& curve);
/// Whether the curve raises the pitch anywhere.
bool BendCurveHasPoint(const BendCurve& curve);
/// "0", "1/4" ... "full" ... "3"; empty for a value out of range.
std::wstring_view BendValueLabel(int value);

/// The arrows of a guitar bend. Place it where the first one starts, level with the note.
class BendElement : public ObjectOf<PitchBend, ObjectKind::Bend> {
public:
    using ObjectOf::ObjectOf;

    Event* GetEvent() const override { return Element().note ? Element().note->event : nullptr; }
    StaffMeasure* GetStaffMeasure() const override { return GetEvent() ? GetEvent()->GetStaffMeasure() : nullptr; }

private:
    struct Arrow {
        Bezier shaft;
        std::array<PointF, 3> head;
        std::wstring_view label;
        RectF labelBox;

        RectF Target() const;
    };

    static Arrow MakeArrow(const BendSegment& segment, PointF start, float rise);
    void Layout() override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    std::vector<Arrow> arrows_;
};

}  // namespace varnelo
