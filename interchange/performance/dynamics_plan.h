#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// The velocity of ppp to fff; that of a note without a dynamic for any other kind.
int DynamicVelocity(DynamicKind kind);

/// How loud one staff is at every moment of the written score.
class DynamicsPlan {
public:
    /// The starts are those of `MeasureStarts`, and must outlive the plan.
    DynamicsPlan(const Staff& staff, std::span<const int64_t> measureStarts);

    /// From a hairpin, else an accent, else the dynamic in force. The event sounds at that offset into that measure.
    int EventVelocity(const Event& event, int measureIndex, int offset) const;

private:
    struct Mark {
        int64_t time;
        DynamicKind kind;
    };
    struct RampPoint {
        int64_t time;
        int velocity;
    };
    /// A hairpin: at least two points, in order of time.
    using DynamicRamp = std::vector<RampPoint>;

    void ReadMarks(const Staff& staff);
    void AddRamp(const RangeMarking& hairpin);
    int64_t TimeOf(const StaffMeasure& staffMeasure, const Attachment& place) const;
    DynamicKind KindAt(int64_t time) const;

    std::span<const int64_t> starts_;
    /// Only ppp to fff, in order of time.
    std::vector<Mark> marks_;
    std::vector<DynamicRamp> ramps_;
    /// The ramps that touch each measure, in order of their starts.
    std::unordered_map<int, std::vector<size_t>> rampsOfMeasure_;
};

}  // namespace varnelo
