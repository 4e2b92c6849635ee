/*
 * Blends another stream into the opening and closing of an input. Each block is read from the
 * input first, and Fade then mixes the other stream into whatever part of it lies in either fade.
 * The other stream is converted to the input's rate and channels at the start, so frames and
 * samples of both line up.
 */
#include "vesk/audio/cross_fade.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

class CrossFadeStream : public SoundFilter {
public:
    CrossFadeStream(const SoundStreamRef& input, int32_t fadeFrames, const SoundStreamRef& other)
        : SoundFilter(input), other_(other), fadeFrames_(fadeFrames), start_(GetPosition()), block_(NewInputBlock()) {
        ConvertSoundFormat(other_, SampleRate(), Channels());
    }

    void Read(float* buffer, int frames) override {
        // Taken before the read, so that it is the position of the block's first frame.
        const int64_t position = GetPosition();
        Input().Read(buffer, frames);
        const int64_t closingStart = int64_t{GetLength()} - fadeFrames_;
        Fade(buffer, frames, position - start_, true);
        Fade(buffer, frames, position - closingStart, false);
    }

private:
    /// Treats the part of a block that lies in a fade; the block begins `offset` frames into that fade.
    void Fade(float* buffer, int frames, int64_t offset, bool isOpening) {
        const int64_t first = std::max<int64_t>(offset, 0);
        // With a fade of 1000 frames and blocks of 512, offset -100 gives first 0 and count 412,
        // and offset 800 gives 200. A fade of zero frames never gets past the next check, so
        // nothing is divided by zero.
        const int64_t count = std::min<int64_t>(offset + frames, fadeFrames_) - first;
        if (count <= 0) return;
        if (other_->IsGood()) {
            // The closing fade ends on the other stream's last frame, whereas the opening one
            // reads on from wherever that stream stands.
            if (!isOpening) other_->Seek(ClampFrames(other_->GetLength() - fadeFrames_ + first));
            other_->Read(block_.data(), static_cast<int>(count));
        }
        buffer += SampleCount(static_cast<int>(first - offset));
        for (size_t index = 0; index < SampleCount(static_cast<int>(count)); ++index) {
            const float progress = static_cast<float>(first + index / SampleCount(1)) / static_cast<float>(fadeFrames_);
            buffer[index] = std::lerp(block_[index], buffer[index], isOpening ? progress : 1 - progress);
        }
    }

    SoundStreamRef other_;
    int32_t fadeFrames_;
    int32_t start_;
    std::vector<float> block_;
};

}  // namespace

SoundStreamRef CrossFadeTransform::Apply(const SoundStreamRef& input) {
    const uint64_t bytes = input->SampleCount(MaxBlockFrames) * sizeof(float);
    return MakeOrSilence(bytes, [&] { return std::make_shared<CrossFadeStream>(input, fadeFrames_, other_); });
}

}  // namespace vesk
