#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Gives the samples of overlapping windows at rising positions, reading the stream forward only, so that a
/// compressed source decodes each of its frames once. Channels are mixed to one.
class ForwardWindowReader {
public:
    ForwardWindowReader(SoundStream& stream, size_t windowLength)
        : stream_(stream),
          channels_(std::max(1, stream.Channels())),
          window_(windowLength),
          block_(static_cast<size_t>(channels_) * MaxBlockFrames) {
        buffered_.reserve(windowLength * 2);
    }

    /// The window that starts at `position`, which is never below the previous one.
    std::span<const float> At(int64_t position) {
        const int64_t bufferedEnd = bufferStart_ + static_cast<int64_t>(buffered_.size());
        if (!started_ || position >= bufferedEnd) {
            stream_.Seek(ClampFrames(position));
            buffered_.clear();
            bufferStart_ = position;
            started_ = true;
        } else if (position > bufferStart_) {
            buffered_.erase(buffered_.begin(), buffered_.begin() + (position - bufferStart_));
            bufferStart_ = position;
        }
        while (buffered_.size() < window_) {
            const int frames = static_cast<int>(std::min<size_t>(window_ - buffered_.size(), MaxBlockFrames));
            stream_.Read(block_.data(), frames);
            for (int frame = 0; frame < frames; ++frame) {
                float sum = 0.0F;
                for (int channel = 0; channel < channels_; ++channel) {
                    sum += block_[static_cast<size_t>(frame) * channels_ + channel];
                }
                buffered_.push_back(channels_ == 1 ? sum : sum / static_cast<float>(channels_));
            }
        }
        return {buffered_.data(), window_};
    }

private:
    SoundStream& stream_;
    int channels_;
    size_t window_;
    std::vector<float> block_;
    std::vector<float> buffered_;
    int64_t bufferStart_ = 0;
    bool started_ = false;
};

}  // namespace vesk
