/*
 * Turns the dynamics and hairpins of one staff into velocities that can be looked up by time, in
 * performance ticks from the start of the score as written, without repeats. The constructor
 * gathers and sorts the marks first, because each hairpin then becomes a ramp whose points are
 * read from them. A lookup tries the ramps that touch the measure, then the accents, then the
 * latest mark. The measure starts are only borrowed, and both building and lookup read them.
 */
#include "interchange/performance/dynamics_plan.h"

#include <algorithm>
#include <array>

#include "interchange/performance/performance_time.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

// Counts on ppp to fff standing next to each other in the enumeration, in order of loudness.
bool IsLevel(DynamicKind kind) {
    return kind >= DynamicKind::Ppp && kind <= DynamicKind::Fff;
}

/// Where a hairpin leads when no dynamic says so.
DynamicKind OneStepFrom(DynamicKind kind, HairpinType type) {
    const bool grows = type == HairpinType::Crescendo;
    if (!IsLevel(kind)) return grows ? DynamicKind::Mf : DynamicKind::Mp;
    // A step past either end of the scale stays where it is: a crescendo from fff leads to fff.
    const auto next = static_cast<DynamicKind>(static_cast<int>(kind) + (grows ? 1 : -1));
    return IsLevel(next) ? next : kind;
}

}  // namespace

int DynamicVelocity(DynamicKind kind) {
    static constexpr std::array Velocities{20, 39, 61, 71, 84, 98, 113, 127};
    // The kind is the index into the table, so ppp must have the value 0 and the table one entry
    // for each level.
    return IsLevel(kind) ? Velocities[static_cast<size_t>(kind)] : Note::DefaultVelocity;
}

DynamicsPlan::DynamicsPlan(const Staff& staff, std::span<const int64_t> measureStarts) : starts_(measureStarts) {
    ReadMarks(staff);
    std::vector<const RangeMarking*> hairpins;
    for (const RangeMarking& hairpin : staff.GetScore()->rangeMarkings[RangeKind::Hairpin]) {
        if (hairpin.IsInScore() && hairpin.Start().staffMeasure->staff == &staff) hairpins.push_back(&hairpin);
    }
    // The ramps are stored in this order, so where two hairpins overlap, the one that starts first
    // is found first.
    std::ranges::stable_sort(
        hairpins, [](const RangeMarking* a, const RangeMarking* b) { return a->Start().IsBefore(b->Start()); });
    for (const RangeMarking* hairpin : hairpins) AddRamp(*hairpin);
}

void DynamicsPlan::ReadMarks(const Staff& staff) {
    ForEachStaffMeasure(staff, [&](const StaffMeasure& staffMeasure) {
        // The newest comes first in the list, and must win.
        for (int index = staffMeasure.dynamics.Count() - 1; index >= 0; --index) {
            const Dynamic& dynamic = staffMeasure.dynamics[index];
            if (IsLevel(dynamic.kind)) marks_.push_back({TimeOf(staffMeasure, dynamic), dynamic.kind});
        }
    });
    // Must be stable: of marks at the same time, KindAt takes the last, which is the newest of its
    // staff-measure.
    std::ranges::stable_sort(marks_, {}, &Mark::time);
}

void DynamicsPlan::AddRamp(const RangeMarking& hairpin) {
    const StaffMeasure& first = *hairpin.Start().staffMeasure;
    const StaffMeasure& last = *hairpin.End().staffMeasure;
    const int64_t start = TimeOf(first, hairpin.Start());
    const int64_t end = TimeOf(last, hairpin.End());
    // A ramp needs two points at different times, which a hairpin without length cannot give.
    if (end <= start) return;

    DynamicRamp ramp{{start, DynamicVelocity(KindAt(start))}};
    auto mark = std::ranges::upper_bound(marks_, start, {}, &Mark::time);
    for (; mark != marks_.end() && mark->time <= end; ++mark) ramp.push_back({mark->time, DynamicVelocity(mark->kind)});
    // With p at the start and no mark up to the end, a crescendo climbs from 61 to 71, the
    // velocity of mp.
    if (ramp.back().time < end) {
        ramp.push_back({end, DynamicVelocity(OneStepFrom(KindAt(start), hairpin.SubtypeAs<HairpinType>()))});
    }
    // A point at each bar line that the hairpin crosses, at a whole velocity, from which the next bar goes on.
    for (int index = first.MeasureIndex() + 1; index <= last.MeasureIndex(); ++index) {
        const int64_t barLine = starts_[index];
        const auto next = std::ranges::lower_bound(ramp, barLine, {}, &RampPoint::time);
        if (next == ramp.begin() || next == ramp.end() || next->time == barLine) continue;
        const RampPoint& previous = *std::prev(next);
        const double share =
            static_cast<double>(barLine - previous.time) / static_cast<double>(next->time - previous.time);
        // With 61 at tick 0 and 71 at tick 3000, a bar line at tick 1000 gets 64.33, rounded to
        // 64.
        const int velocity = RoundDouble(previous.velocity + share * (next->velocity - previous.velocity));
        ramp.insert(next, {barLine, velocity});
    }
    for (int index = first.MeasureIndex(); index <= last.MeasureIndex(); ++index) {
        // The ramp is stored only after this loop, so the present size is the index it will have.
        rampsOfMeasure_[index].push_back(ramps_.size());
    }
    ramps_.push_back(std::move(ramp));
}

int64_t DynamicsPlan::TimeOf(const StaffMeasure& staffMeasure, const Attachment& place) const {
    return starts_[staffMeasure.MeasureIndex()] + MeasureTimeAt(staffMeasure, place);
}

DynamicKind DynamicsPlan::KindAt(int64_t time) const {
    auto next = std::ranges::upper_bound(marks_, time, {}, &Mark::time);
    // What comes before the first mark takes the level of the first measure.
    if (next == marks_.begin()) next = std::ranges::lower_bound(marks_, starts_[1], {}, &Mark::time);
    return next == marks_.begin() ? DynamicKind::None : std::prev(next)->kind;
}

int DynamicsPlan::EventVelocity(const Event& event, int measureIndex, int offset) const {
    constexpr int AccentVelocity = 120;
    constexpr int StrongAccentVelocity = 96;
    const int64_t time = starts_[measureIndex] + offset;
    if (const auto touching = rampsOfMeasure_.find(measureIndex); touching != rampsOfMeasure_.end()) {
        for (const size_t index : touching->second) {
            const DynamicRamp& ramp = ramps_[index];
            // Where a hairpin begins, the dynamic and the accents still speak.
            if (time <= ramp.front().time || time > ramp.back().time) continue;
            const auto to = std::ranges::upper_bound(ramp, time, {}, &RampPoint::time);
            if (to == ramp.end()) return ramp.back().velocity;
            const RampPoint& from = *std::prev(to);
            // The point found is strictly later than the one before it, so the divisor is not zero
            // even where marks share a time.
            const double share = static_cast<double>(time - from.time) / static_cast<double>(to->time - from.time);
            return RoundDouble(from.velocity + share * (to->velocity - from.velocity));
        }
    }
    if (event.FindArticulation(ArticulationKind::Accent)) return AccentVelocity;
    if (event.FindArticulation(ArticulationKind::StrongAccent)) return StrongAccentVelocity;
    return DynamicVelocity(KindAt(time));
}

}  // namespace varnelo
