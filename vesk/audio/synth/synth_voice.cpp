/*
 * Plays one zone for one note, adding its sound to a stereo block. Render moves the envelopes and
 * oscillators on once per block, then resamples the zone at the resulting pitch, filters it and
 * mixes it in. Pitch and filter hold still within a block, while the gains glide. The voice is
 * finished once its volume has faded out or a sample that is not looping has run out. It keeps a
 * pointer to the zone, so the bank must outlive it.
 */
#include "synth_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {
namespace {

using G = Generator;

// The volume envelope passes this amplitude at a level of about 0.06, so a fading voice ends
// shortly before its level reaches 0.
constexpr float Inaudible = 3e-5F;

// Zero cents is MIDI key 0, so 6,900 cents, key 69, gives 440 Hz.
float CentsToHertz(float cents) {
    return 8.176F * std::exp2(cents / 1200);
}

float CentibelsToGain(float centibels) {
    return std::pow(10.0F, centibels / 200);
}

/// The value that a zone fixes, or else the one that was played.
int FixedOr(const SoundZone& zone, Generator fixed, int played) {
    return zone.values[fixed] >= 0 ? std::min(zone.values[fixed], 127) : played;
}

// Loudness goes with the square of the velocity: 64 gives about a quarter of full gain. The last
// division brings 16-bit samples into the range from -1 to 1.
float BaseGain(const SoundZone& zone, int velocity) {
    // Banks are voiced for hardware that applied only this part of the stored attenuation.
    constexpr float AttenuationShare = 0.4F;
    const float loudness = static_cast<float>(FixedOr(zone, G::FixedVelocity, velocity)) / 127;
    const auto attenuation = static_cast<float>(std::max(zone.values[G::Attenuation], 0));
    return loudness * loudness * CentibelsToGain(-AttenuationShare * attenuation) / -INT16_MIN;
}

/// A Catmull-Rom curve between the middle two of four samples.
float Interpolate(float before, float from, float to, float after, float fraction) {
    // The curve passes through the stored samples: a fraction of 0 gives `from` and 1 gives `to`,
    // so neighbouring stretches join.
    const float cubic = 3 * (from - to) + after - before;
    const float square = 2 * before - 5 * from + 4 * to - after;
    return from + 0.5F * fraction * (to - before + fraction * (square + fraction * cubic));
}

}  // namespace

void LowPassFilter::Tune(float cutOff, int resonanceCentibels) {
    // Only the cut-off is compared, so the resonance must stay the same for the life of the
    // filter, as it does when it comes from the voice's zone.
    if (cutOff == cutOff_) return;
    cutOff_ = cutOff;
    const double peak = CentibelsToGain(static_cast<float>(std::clamp(resonanceCentibels, 0, 960)));
    const double angle = 2 * std::numbers::pi * cutOff;
    const double damping = std::sin(angle) / (std::numbers::sqrt2 * peak);
    const double cosine = std::cos(angle);
    // Half of the resonance's height comes off the pass band.
    feed_ = (1 - cosine) / 2 / (1 + damping) / std::sqrt(peak);
    back1_ = -2 * cosine / (1 + damping);
    back2_ = (1 - damping) / (1 + damping);
}

SynthVoice::SynthVoice(const SoundZone& zone, int key, int velocity, int sampleRate)
    : zone_(&zone),
      sampleRate_(static_cast<float>(sampleRate)),
      volume_(zone.values, G::VolumeEnvelope, key),
      modulation_(zone.values, G::ModEnvelope, key),
      baseCents_(static_cast<float>(FixedOr(zone, G::FixedKey, key) - zone.rootKey) * Value(G::ScaleTuning) +
                 100 * Value(G::CoarseTune) + Value(G::FineTune) + static_cast<float>(zone.tuningCents)),
      baseGain_(BaseGain(zone, velocity)) {}

void SynthVoice::Release(float longestSeconds) {
    volume_.Release(longestSeconds);
    // The time limit applies to the volume alone; the modulation keeps the zone's own release.
    modulation_.Release(INFINITY);
}

float SynthVoice::Prominence() const {
    // A note that is still rising counts at its full gain, or a new one would rank as nearly
    // silent. A released note counts for a tenth.
    return baseGain_ * (volume_.HasPeaked() ? volume_.Amplitude() : 1) * (IsReleased() ? 0.1F : 1);
}

/// A triangle between -1 and +1 that starts upwards after its delay.
float SynthVoice::Oscillator(Generator delay, Generator frequency) const {
    const double time = age_ - TimecentsToSeconds(zone_->values[delay]);
    if (time <= 0) return 0;
    // The quarter turn makes the triangle start at 0 and rise: 0.25 turns give 0, 0.5 give +1 and
    // 1 gives -1.
    const double turns = time * CentsToHertz(std::clamp(Value(frequency), -16'000.0F, 4'500.0F)) + 0.25;
    return static_cast<float>(1 - 4 * std::abs(turns - std::floor(turns) - 0.5));
}

void SynthVoice::Render(std::span<float> block, const ChannelSound& channel) {
    std::array<float, ControlFrames> room;
    // The block holds left and right in turn, two floats to a frame, and may have at most
    // ControlFrames frames.
    const auto samples = std::span(room).first(block.size() / 2);
    const float seconds = static_cast<float>(samples.size()) / sampleRate_;
    // Time moves on first, so the values below belong to the end of the block, which is where
    // Mix's glide arrives.
    age_ += seconds;
    volume_.Advance(seconds);
    modulation_.Advance(seconds);
    const float lfo = Oscillator(G::ModLfoDelay, G::ModLfoFrequency);
    const float vibrato = Oscillator(G::VibratoDelay, G::VibratoFrequency);
    const float envelope = modulation_.Depth();

    ReadSamples(samples, baseCents_ + channel.pitchCents + envelope * Value(G::ModEnvelopeToPitch) +
                             lfo * Value(G::ModLfoToPitch) +
                             vibrato * (Value(G::VibratoToPitch) + channel.vibratoCents));
    Filter(samples, Value(G::FilterCutOff) + envelope * Value(G::ModEnvelopeToFilter) + lfo * Value(G::ModLfoToFilter));
    const float amplitude = volume_.Amplitude();
    const float tremolo = CentibelsToGain(lfo * std::clamp(Value(G::ModLfoToVolume), -960.0F, 960.0F));
    Mix(samples, block, baseGain_ * amplitude * tremolo * channel.gain, Value(G::Pan) / 500 + channel.pan);
    // The attack starts from silence, so without the test for the peak a new voice would end at
    // once.
    if (volume_.HasPeaked() && amplitude < Inaudible) finished_ = true;
}

float SynthVoice::SampleAt(int64_t index, bool loops) const {
    const auto loopStart = static_cast<int64_t>(zone_->loopStart);
    const auto loopEnd = static_cast<int64_t>(zone_->loopEnd);
    // With a loop from 100 to 200, index 203 reads sample 103. Places outside the samples read as
    // silence.
    if (loops && index >= loopEnd) index = loopStart + (index - loopStart) % (loopEnd - loopStart);
    return index >= 0 && index < std::ssize(zone_->samples) ? zone_->samples[static_cast<size_t>(index)] : 0;
}

void SynthVoice::ReadSamples(std::span<float> samples, float cents) {
    constexpr float TenOctaves = 12'000;
    // A zone recorded at 22,050 Hz and played an octave up at 44,100 Hz steps 2 * 0.5 = 1 sample
    // per frame.
    const double step =
        std::exp2(std::clamp(cents, -TenOctaves, TenOctaves) / 1200.0) * zone_->sampleRate / sampleRate_;
    // Once released, an UntilRelease zone stops looping and plays on to the end of its samples.
    const bool loops = zone_->loop == LoopMode::Always || (zone_->loop == LoopMode::UntilRelease && !IsReleased());
    const auto end = static_cast<int64_t>(loops ? zone_->loopEnd : zone_->samples.size());
    const int16_t* data = zone_->samples.data();
    double place = place_;
    for (float& sample : samples) {
        const auto index = static_cast<int64_t>(place);
        const auto fraction = static_cast<float>(place - static_cast<double>(index));
        // When all four neighbours lie before the end they are read directly; only places near an
        // edge need SampleAt's wrapping and bounds checks.
        if (index >= 1 && index + 2 < end) {
            sample = Interpolate(data[index - 1], data[index], data[index + 1], data[index + 2], fraction);
        } else {
            sample = Interpolate(SampleAt(index - 1, loops), SampleAt(index, loops), SampleAt(index + 1, loops),
                                 SampleAt(index + 2, loops), fraction);
        }
        place += step;
    }
    place_ = place;
    // Without a loop, all four neighbours are past the end from here on, so nothing audible is cut
    // off.
    if (place < static_cast<double>(end + 1)) return;
    // Wrapping to one past the loop's start keeps the sample before each place inside the loop too.
    const auto first = static_cast<double>(zone_->loopStart + 1);
    // With a loop from 100 to 200, place 201.5 becomes 101.5. The remainder also copes with a
    // block that ran through the loop several times.
    if (loops) place_ = first + std::fmod(place - first, static_cast<double>(zone_->loopEnd - zone_->loopStart));
    finished_ = !loops;
}

void SynthVoice::Filter(std::span<float> samples, float cutOffCents) {
    constexpr float Highest = 0.45F;
    const float hertz = CentsToHertz(std::clamp(cutOffCents, 1'500.0F, 13'500.0F));
    // The limit keeps the cut-off below half the sample rate, beyond which the filter's sine would
    // turn negative.
    filter_.Tune(std::min(hertz / sampleRate_, Highest), zone_->values[G::FilterResonance]);
    for (float& sample : samples) sample = filter_.Process(sample);
}

/// Glides from the previous gains to the new ones, so that steps do not click.
void SynthVoice::Mix(std::span<const float> samples, std::span<float> block, float gain, float pan) {
    // The gains follow a quarter circle, so the power stays equal across the pan: the centre gives
    // each side about 0.71.
    const float angle = (std::clamp(pan, -1.0F, 1.0F) + 1) * std::numbers::pi_v<float> / 4;
    const std::array targets = {gain * std::cos(angle), gain * std::sin(angle)};
    // The new gains are stored as the next block's starting point. Each step is added before its
    // sample is mixed, so the last frame lands on the target.
    auto [left, right] = std::exchange(gains_, targets);
    const float leftStep = (targets[0] - left) / static_cast<float>(samples.size());
    const float rightStep = (targets[1] - right) / static_cast<float>(samples.size());
    float* out = block.data();
    for (const float sample : samples) {
        left += leftStep;
        right += rightStep;
        *out++ += sample * left;
        *out++ += sample * right;
    }
}

}  // namespace vesk
