/*
 * Runs the tempo lock: while unlocked, a steady measurement must agree with the one before; while
 * locked, a steady one is held against the locked tempo, which itself does not move.
 */
#include "app/playback/input_tempo.h"

#include <cmath>

#include "score/model/theory/duration.h"

namespace varnelo {
namespace {

bool IsSteady(double tempo) {
    return tempo >= 50 && tempo <= 150;
}

// The tolerance is a share of the reference: after 100, a measured 110 is within 20 and locks.
bool Agrees(double tempo, double reference) {
    constexpr double Tolerance = 0.2;
    return std::abs(tempo - reference) <= Tolerance * reference;
}

}  // namespace

std::optional<double> TempoFollower::Follow(double beatsPerMinute, int beatTicks) {
    const double quarters = std::round(beatsPerMinute) * beatTicks / QuarterTicks;
    if (!locked_) {
        locked_ = IsSteady(beatsPerMinute) && Agrees(quarters, lastMeasured_);
        (locked_ ? lockedTempo_ : lastMeasured_) = quarters;
        return locked_ ? std::optional(quarters) : std::nullopt;
    }
    if (IsSteady(beatsPerMinute)) {
        locked_ = Agrees(quarters, lockedTempo_);
        // While the lock holds, this keeps plain beats, which the steadiness test below reads;
        // once it is lost, quarters, which the next lock compares.
        lastMeasured_ = locked_ ? beatsPerMinute : quarters;
    } else {
        locked_ = IsSteady(lastMeasured_);  // One stray measurement is forgiven.
        lastMeasured_ = beatsPerMinute;
    }
    return std::nullopt;
}

}  // namespace varnelo
