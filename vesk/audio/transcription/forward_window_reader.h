#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Gives the samples of overlapping windows at rising positions, reading the stream forward only, so that a
/// compressed source decodes each of its frames once. Channels are mixed to one, or with `interleaved` kept as
/// the stream gives them, so that a window of n frames holds n x channels samples.
class ForwardWindowReader {
public:
    ForwardWindowReader(SoundStream& stream, size_t windowLength, bool interleaved = false)
        : stream_(stream),
          channels_(std::max(1, stream.Channels())),
          width_(interleaved ? static_cast<size_t>(channels_) : 1),
          window_(windowLength * width_),
          block_(static_cast<size_t>(channels_) * MaxBlockFrames) {
        buffered_.reserve(window_ * 2);
    }

    /// The window that starts at `position`, which is never below the previous one.
    std::span<const float> At(int64_t position) {
        const int64_t bufferedEnd = bufferStart_ + static_cast<int64_t>(buffered_.size() / width_);
        if (!started_ || position >= bufferedEnd) {
            stream_.Seek(ClampFrames(position));
            buffered_.clear();
            bufferStart_ = position;
            started_ = true;
        } else if (position > bufferStart_) {
            buffered_.erase(buffered_.begin(),
                            buffered_.begin() + (position - bufferStart_) * static_cast<int64_t>(width_));
            bufferStart_ = position;
        }
        while (buffered_.size() < window_) {
            const int frames =
                static_cast<int>(std::min<size_t>((window_ - buffered_.size()) / width_, MaxBlockFrames));
            stream_.Read(block_.data(), frames);
            if (width_ > 1) {
                buffered_.insert(buffered_.end(), block_.begin(),
                                 block_.begin() + static_cast<ptrdiff_t>(frames) * channels_);
                continue;
            }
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
    size_t width_;   // samples per frame kept in the window
    size_t window_;  // samples
    std::vector<float> block_;
    std::vector<float> buffered_;
    int64_t bufferStart_ = 0;
    bool started_ = false;
};

}  // namespace vesk
