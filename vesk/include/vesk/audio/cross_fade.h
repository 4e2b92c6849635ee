#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Fades in from the start of `other` and out into its end, over `fadeFrames` each; by default from and to silence.
SoundStreamRef MakeCrossFade(const SoundStreamRef& input, int32_t fadeFrames, const SoundStreamRef& other = {});

}  // namespace vesk
