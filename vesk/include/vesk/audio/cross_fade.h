#pragma once

#include <memory>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_transform.h"

namespace vesk {

/// Fades the input in from the start of another stream and out into its end, over `fadeFrames` each; by default from
/// and to silence.
class CrossFadeTransform final : public SoundTransform {
public:
    explicit CrossFadeTransform(int32_t fadeFrames, const SoundStreamRef& other = {})
        : fadeFrames_(fadeFrames), other_(other) {}

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    std::unique_ptr<SoundTransform> Clone() const override { return std::make_unique<CrossFadeTransform>(*this); }

private:
    int32_t fadeFrames_;
    SoundStreamRef other_;
};

}  // namespace vesk
