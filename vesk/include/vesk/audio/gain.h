#pragma once

#include <cstdint>

#include "vesk/audio/sound_stream.h"

namespace vesk {

SoundStreamRef MakeGainStream(const SoundStreamRef& input, float factor);
SoundStreamRef MakeDecibelGainStream(const SoundStreamRef& input, int8_t decibels);

/// Keeps every sample within the ceiling by turning the gain down ahead of a peak. An input whose scale promises that
/// already comes back as it is.
SoundStreamRef LimitPeaks(const SoundStreamRef& input, float ceiling = FullScale);

}  // namespace vesk
