/*
 * Moves one level between 0 and 1 through the stages of a note, for a volume or a modulation.
 * Advance spends the elapsed time on the stages in turn, and after the decay the level rests until
 * Release is called. A volume's level is an amplitude during the attack and a place on a decibel
 * scale afterwards, so Release and Amplitude depend on whether the peak has passed.
 */
#include "envelope.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

/// A volume envelope falls through 96 dB: this many powers of ten in amplitude.
constexpr float VolumeDecades = 4.8F;

}  // namespace

// The lower limit gives about a millisecond, never zero, so dividing by a stage's length stays
// finite.
float TimecentsToSeconds(int timecents) {
    return std::exp2(static_cast<float>(std::clamp(timecents, -12'000, 8'000)) / 1200);
}

Envelope::Envelope(const GeneratorValues& values, Generator first, int key)
    : isVolume_(first == Generator::VolumeEnvelope) {
    using enum EnvelopeParameter;
    const int belowMiddleC = 60 - key;
    delay_ = TimecentsToSeconds(values[first + Delay]);
    attack_ = TimecentsToSeconds(values[first + Attack]);
    hold_ = TimecentsToSeconds(values[first + Hold] + values[first + KeyToHold] * belowMiddleC);
    decay_ = TimecentsToSeconds(values[first + Decay] + values[first + KeyToDecay] * belowMiddleC);
    release_ = TimecentsToSeconds(values[first + EnvelopeParameter::Release]);
    // The fall is stored in centibels for a volume, else in thousandths.
    const float wholeFall = isVolume_ ? VolumeDecades * 200 : 1000;
    sustain_ = std::clamp(1 - static_cast<float>(values[first + Sustain]) / wholeFall, 0.0F, 1.0F);
}

void Envelope::Advance(float seconds) {
    // The tests follow the stage order because each call lowers `seconds` and may move the stage
    // on, so one step can cross several stages.
    if (stage_ == Stage::Delay) Pause(delay_, seconds);
    if (stage_ == Stage::Attack) Slide(1, attack_, seconds);
    if (stage_ == Stage::Hold) Pause(hold_, seconds);
    if (stage_ == Stage::Decay) Slide(sustain_, decay_, seconds);
    if (stage_ == Stage::Release) level_ = std::max(level_ - seconds / release_, 0.0F);
}

void Envelope::Pause(float& remaining, float& seconds) {
    const float taken = std::min(remaining, seconds);
    remaining -= taken;
    seconds -= taken;
    if (remaining <= 0) NextStage();
}

void Envelope::Slide(float target, float fullSeconds, float& seconds) {
    // `fullSeconds` covers the whole way from 0 to 1, so a decay to 0.5 takes half of it.
    const float needed = std::abs(target - level_) * fullSeconds;
    if (needed > seconds) {
        level_ += std::copysign(seconds / fullSeconds, target - level_);
        return;
    }
    level_ = target;
    seconds -= needed;
    NextStage();
}

void Envelope::Release(float longestSeconds) {
    // Restates the attack's amplitude on the decibel scale so that the sound does not jump: 0.1
    // becomes 1 - 1 / 4.8, about 0.79, which Amplitude turns back into 0.1.
    if (isVolume_ && !HasPeaked()) level_ = std::max(1 + std::log10(level_) / VolumeDecades, 0.0F);
    if (!isVolume_) level_ = Depth();
    // Anything quicker clicks.
    constexpr float ShortestRelease = 0.016F;
    release_ = std::max(std::min(release_, longestSeconds), ShortestRelease);
    stage_ = Stage::Release;
}

float Envelope::Depth() const {
    return HasPeaked() ? level_ : std::max(1 + 2 * std::log10(level_) / VolumeDecades, 0.0F);
}

float Envelope::Amplitude() const {
    return !HasPeaked() || level_ == 0 ? level_ : std::pow(10.0F, (level_ - 1) * VolumeDecades);
}

}  // namespace vesk
