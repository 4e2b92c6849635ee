#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "envelope.h"
#include "sound_bank.h"

namespace vesk {

/// What a channel's controllers do to all its voices.
struct ChannelSound {
    float gain = 1;
    float pan = 0;  // From -1, left, to +1.
    float pitchCents = 0;
    float vibratoCents = 0;
};

/// A resonant two-pole low-pass filter.
class LowPassFilter {
public:
    /// The cut-off is a part of the sample rate.
    void Tune(float cutOff, int resonanceCentibels);

    float Process(float input) {
        const double output =
            feed_ * (input + 2 * inputs_[0] + inputs_[1]) - back1_ * outputs_[0] - back2_ * outputs_[1];
        inputs_ = {input, inputs_[0]};
        outputs_ = {output, outputs_[0]};
        return static_cast<float>(output);
    }

private:
    float cutOff_ = 0;
    double feed_ = 0;
    double back1_ = 0;
    double back2_ = 0;
    std::array<double, 2> inputs_{};
    std::array<double, 2> outputs_{};
};

/// One zone sounding for one note.
class SynthVoice {
public:
    /// Envelopes and modulation move on once in at most this many frames.
    static constexpr int ControlFrames = 64;

    SynthVoice(const SoundZone& zone, int key, int velocity, int sampleRate);

    /// Adds at most ControlFrames stereo frames to the block.
    void Render(std::span<float> block, const ChannelSound& channel);
    void Release(float longestSeconds);

    const SoundZone& Zone() const { return *zone_; }
    bool IsReleased() const { return volume_.IsReleased(); }
    bool IsFinished() const { return finished_; }
    /// How much it would be missed.
    float Prominence() const;

private:
    float Value(Generator generator) const { return static_cast<float>(zone_->values[generator]); }
    float Oscillator(Generator delay, Generator frequency) const;
    void ReadSamples(std::span<float> samples, float cents);
    float SampleAt(int64_t index, bool loops) const;
    void Filter(std::span<float> samples, float cutOffCents);
    void Mix(std::span<const float> samples, std::span<float> block, float gain, float pan);

    const SoundZone* zone_;
    float sampleRate_;
    Envelope volume_;
    Envelope modulation_;
    LowPassFilter filter_;
    float baseCents_;
    float baseGain_;
    double age_ = 0;    // Seconds.
    double place_ = 0;  // In the zone's samples.
    std::array<float, 2> gains_{};
    bool finished_ = false;
};

}  // namespace vesk
