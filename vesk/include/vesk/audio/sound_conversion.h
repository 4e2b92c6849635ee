#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Gives the stream that rate and channel count, resampling the fewest channels possible.
void ConvertSoundFormat(SoundStreamRef& stream, int sampleRate, int channels);

/// Mixes down or repeats channels, which are in WAVE order. A failed input comes back as it is.
SoundStreamRef ConvertChannelCount(const SoundStreamRef& input, int channels);

enum class RateStep {
    Exact,
    /// The nearest ratio with at most 255 filter phases.
    Approximate,
};

/// A failed input gives the silent stream.
SoundStreamRef ConvertSampleRate(const SoundStreamRef& input, int sampleRate, RateStep step = RateStep::Exact);

/// Two channels from two streams, with the rate and length of the left one.
SoundStreamRef MakeStereoJoin(const SoundStreamRef& left, const SoundStreamRef& right);

}  // namespace vesk
