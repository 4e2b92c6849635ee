#include "app/playback/input_tempo.h"

#include <gtest/gtest.h>

#include "score/model/theory/duration.h"

namespace varnelo {
namespace {

// Each step measures a tempo in beats a minute; steady is 50 to 150, and agreeing is within a fifth of the reference.
TEST(TempoFollower, LocksOnTwoSteadyMeasurementsThatAgreeAndLetsGoOfOneThatStrays) {
    constexpr int Quarter = QuarterTicks;
    const struct {
        double measured;
        int beat;
        bool locked;
        std::optional<double> answer;
    } steps[] = {
        {100, Quarter, false, {}},        // nothing to agree with yet
        {110, Quarter, true, 110},        // within a fifth of 100
        {100, Quarter, true, {}},         // within a fifth of the locked 110
        {40, Quarter, true, {}},          // one stray measurement is forgiven after a steady one
        {30, Quarter, false, {}},         // but not a second
        {119.6, Quarter / 2, false, {}},  // 120 eighths are 60 quarters, far from the 30 before
        {130, Quarter / 2, true, 65},     // 65 quarters agree with 60
        {240, Quarter, true, {}},         // forgiven: the 60 measured last was steady
        {240, Quarter, false, {}},        // a second is not
        {100, Quarter, false, {}},        // far from the 240 before
        {100, Quarter, true, 100},        // locked again
        {125, Quarter, false, {}},        // steady, but more than a fifth from the locked 100
    };
    TempoFollower follower;
    for (const auto& step : steps) {
        EXPECT_EQ(follower.Follow(step.measured, step.beat), step.answer) << step.measured;
        EXPECT_EQ(follower.IsLocked(), step.locked) << step.measured;
    }
}

}  // namespace
}  // namespace varnelo
