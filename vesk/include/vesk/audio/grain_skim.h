#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

struct GrainSkimOptions {
    double speed = 1.0;  // Negative winds backwards.
    /// The speed moves here over `rampMilliseconds`; without a ramp it stays as it is.
    double targetSpeed = 1.0;
    int32_t rampMilliseconds = 0;
    /// Positions and lengths count output frames instead of the input's.
    bool scaledPositions = false;
};

/// Winds fast but recognisably: short grains at their own pitch, with jumps between them.
SoundStreamRef MakeGrainSkimStream(const SoundStreamRef& input, const GrainSkimOptions& options);

}  // namespace vesk
