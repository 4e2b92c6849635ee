#pragma once

#include <memory>
#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Plays on to `end`, and then from `start` again for ever.
SoundStreamRef MakeLoopRegion(const SoundStreamRef& input, int32_t start, int32_t end);

/// Reads backwards from the input's position. Its own positions count from the input's end.
SoundStreamRef MakeReverseStream(const SoundStreamRef& input);

/// Repeats a short stretch around a centre, with a cross-fade over the seam: what is heard while scrubbing.
class LoopWindowStream : public SoundFilter {
public:
    LoopWindowStream(const SoundStreamRef& input, int32_t centre, int32_t length);

    void SetCentre(int32_t centre);

    void Read(float* buffer, int frames) override;
    void Seek(int32_t frame) override;
    /// The frame of the window that a frame outside it stands for: where a seek to it goes.
    int32_t WrapIntoWindow(int64_t frame) const;
    /// Answers no question: a seek wraps into the window by itself, so a player taking back what it queued still
    /// lands inside it.
    bool Control(StreamControl /*kind*/, int32_t& /*value*/) override { return false; }
    /// The window lies within what the input holds already, so there is nothing to wait for.
    void Wait(int milliseconds) override { SoundStream::Wait(milliseconds); }

private:
    int32_t FadeStart() const { return windowStart_ + windowLength_ - fadeLength_; }
    void ReadSeam(float* buffer, int32_t offset, int frames);

    int32_t fadeLength_;
    int32_t windowLength_;
    int32_t windowStart_ = 0;
    bool straight_ = true;  // The first pass has no tail to fade out of.
    std::vector<float> tail_;
};

/// The window is at least 100 ms long, and can be moved while it plays. Null, reported, without room for its buffer.
std::shared_ptr<LoopWindowStream> MakeLoopWindow(const SoundStreamRef& input, int32_t centre, int32_t length);

}  // namespace vesk
