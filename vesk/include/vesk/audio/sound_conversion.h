#pragma once

#include <memory>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_transform.h"

namespace vesk {

/// Gives the stream that rate and channel count, resampling the fewest channels possible.
void ConvertSoundFormat(SoundStreamRef& stream, int sampleRate, int channels);

/// Mixes down or repeats channels, which are in WAVE order. A failed input comes back as it is, and so does every input
/// for a target of 0.
class ChannelConverter final : public SoundTransform {
public:
    explicit ChannelConverter(int targetChannels) : targetChannels_(targetChannels) {}

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<ChannelConverter>(*this); }

private:
    int targetChannels_;
};

/// Resamples through a polyphase filter that steps in exact fractions, so positions never drift. A failed input gives
/// the silent stream.
class RateConverter final : public SoundTransform {
public:
    /// An approximate converter takes the nearest ratio with at most 255 filter phases; a rate below 1 is 44,100.
    explicit RateConverter(int targetRate, bool approximate = false)
        : targetRate_(targetRate >= 1 ? targetRate : DefaultSampleRate), approximate_(approximate) {}

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<RateConverter>(*this); }

private:
    int targetRate_;
    bool approximate_;
};

/// Two channels from two streams, with the rate and length of the left one.
SoundStreamRef MakeStereoJoin(const SoundStreamRef& left, const SoundStreamRef& right);

}  // namespace vesk
