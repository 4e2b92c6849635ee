#pragma once

#include <memory>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_transform.h"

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
class GrainSkimTransform final : public SoundTransform {
public:
    explicit GrainSkimTransform(const GrainSkimOptions& options) : options_(options) {}

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<GrainSkimTransform>(*this); }

private:
    GrainSkimOptions options_;
};

}  // namespace vesk
