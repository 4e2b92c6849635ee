#pragma once

#include <cstdint>

#include "score/model/base/layout_object_list.h"

namespace varnelo {

enum class SimileKind : int32_t { None = 0, OneMeasure = 1, TwoMeasures = 2 };

/// Says that a staff repeats the measures before. The first staff-measure that it covers owns it.
class SimileMark : Pinned {
public:
    explicit SimileMark(SimileKind simileKind, float xOffset = 0) : kind(simileKind), offset(xOffset) {}

    int MeasureCount() const { return static_cast<int>(kind); }
    /// The index of the measure whose music a covered measure plays, looking through other simile marks; -1 when the
    /// score does not reach back that far.
    int SourceMeasure(int measureIndex) const;

    SimileKind kind;
    float offset;
    StaffMeasure* owner = nullptr;
    LayoutObjectList layout;
};

}  // namespace varnelo
