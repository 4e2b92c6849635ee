#pragma once

#include <cstdint>

#include <memory>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_transform.h"

namespace vesk {

SoundStreamRef MakeGainStream(const SoundStreamRef& input, float factor);
SoundStreamRef MakeDecibelGainStream(const SoundStreamRef& input, int8_t decibels);

/// Keeps every sample within the threshold by turning the gain down ahead of a peak. An input whose scale promises that
/// already comes back as it is.
class LimiterTransform final : public SoundTransform {
public:
    explicit LimiterTransform(float threshold = FullScale) : threshold_(threshold) {}

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<LimiterTransform>(*this); }

private:
    float threshold_;
};

}  // namespace vesk
