#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

struct SpeedSettings {
    /// 1.0 plays as recorded, 0.5 at half tempo; a negative speed plays backwards.
    double speed = 1.0;
    /// Positions, lengths and seeks count output frames (input frames divided by the speed) instead of input frames.
    bool outputTime = false;
};

/// Plays the input faster or slower at its own pitch: a phase vocoder up to eight times the speed, grain skimming
/// beyond. The silent stream when there is no memory for it.
SoundStreamRef MakeSpeedStream(const SoundStreamRef& input, const SpeedSettings& settings);

}  // namespace vesk
