/*
 * Repeats or reverses part of an input by seeking in it while it is read. The loop region jumps
 * from its end straight back to its start, and the loop window cross-fades over that jump. Both
 * use WrapInto to bring outside positions into the loop. The reverse stream reads the block before
 * the input's position and hands its frames out last to first. All of them keep their place in the
 * input's own position, so moving the input moves them too.
 */
#include "vesk/audio/loops.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

constexpr int32_t SeamMilliseconds = 50;
constexpr int32_t ShortestWindowMilliseconds = 100;

/// The frame from `start` to `end` that a frame outside that loop stands for.
int32_t WrapInto(int32_t start, int32_t end, int64_t frame) {
    // For a loop from 100 to 300, frame 50 becomes 250 and frame 350 becomes 150. The end itself
    // can be returned, and readers treat it as the moment to jump. The loop must not be empty, as
    // its length is the divisor.
    if (frame < start) return static_cast<int32_t>(end - (start - frame) % (end - start));
    if (frame > end) return static_cast<int32_t>(start + (frame - end) % (end - start));
    return static_cast<int32_t>(frame);
}

class LoopRegionStream : public SoundFilter {
public:
    LoopRegionStream(const SoundStreamRef& input, int32_t start, int32_t end)
        : SoundFilter(input), start_(start), end_(end) {}

    void Read(float* buffer, int frames) override {
        if (IsEmpty()) {
            FillSilence(buffer, frames);
            return;
        }
        while (frames > 0) {
            // Only the end is checked, so a position before the loop plays on into it.
            if (GetPosition() >= end_) Input().Seek(start_);
            const int64_t left = int64_t{end_} - GetPosition();
            // Nothing is left only of an input that cannot seek, which then plays on.
            const int count = left > 0 ? static_cast<int>(std::min<int64_t>(left, frames)) : frames;
            Input().Read(buffer, count);
            buffer += SampleCount(count);
            frames -= count;
        }
    }

    /// Always a block beyond the position, so that a player never finds the end.
    int32_t GetLength() override { return ClampFrames(int64_t{end_} + MaxBlockFrames); }
    void Seek(int32_t frame) override { Input().Seek(IsEmpty() ? frame : WrapInto(start_, end_, frame)); }
    bool IsLengthUnknown() override { return false; }
    /// The loop lies within what the input holds already, so there is nothing to wait for.
    void Wait(int milliseconds) override { SoundStream::Wait(milliseconds); }

    bool Control(StreamControl kind, int32_t& value) override {
        const bool isLoopQuestion = kind == StreamControl::WrapPlayedPosition || kind == StreamControl::MapOffset;
        if (IsEmpty() && isLoopQuestion) return false;
        // A played position that lags behind the read position can fall before the start just
        // after a jump, and then belongs to the end of the previous pass. In a loop from 1000 to
        // 5000, 900 becomes 4900.
        if (kind == StreamControl::WrapPlayedPosition && value < start_) value = WrapInto(start_, end_, value);
        const bool answered = Input().Control(kind, value);
        if (kind != StreamControl::MapOffset) return answered;
        const int32_t position = GetPosition();
        // The input maps the offset first, and the loop then wraps the result. In a loop from 1000
        // to 5000, at position 1050, an offset of -200 points to 850, which stands for 4850, so
        // the answer is 3800.
        value = WrapInto(start_, end_, int64_t{position} + value) - position;
        return true;
    }

private:
    bool IsEmpty() const { return end_ == start_; }

    int32_t start_;
    int32_t end_;
};

class ReverseStream : public SoundFilter {
public:
    explicit ReverseStream(const SoundStreamRef& input) : SoundFilter(input), block_(NewInputBlock()) {}

    void Read(float* buffer, int frames) override {
        const int32_t end = Input().GetPosition();
        // With the input at frame 300 and 512 frames wanted, 300 are read and the other 212 become
        // silence.
        const int count = std::clamp(end, 0, frames);
        Input().Seek(std::max(end - count, 0));
        Input().Read(block_.data(), count);
        // Reading moved the input forward again, so it is sent to where this block began, which is
        // where the next one has to end.
        Input().Seek(ClampFrames(int64_t{end} - frames));
        for (int frame = count; frame-- > 0;) buffer = std::copy_n(&block_[SampleCount(frame)], Channels(), buffer);
        FillSilence(buffer, frames - count);
    }

    int32_t GetPosition() override { return ClampFrames(Input().FramesLeft()); }
    // Seeking to 0 sends the input to its end. With the input at its own start there is nothing
    // before it to play, so such a stream gives silence until it is moved.
    void Seek(int32_t frame) override { Input().Seek(ClampFrames(int64_t{GetLength()} - frame)); }

private:
    std::vector<float> block_;
};

}  // namespace

SoundStreamRef MakeLoopRegion(const SoundStreamRef& input, int32_t start, int32_t end) {
    const int32_t length = input->GetLength();
    // Both checks come before the clamping, which would hide what was asked for. A range from -50
    // to 0 passes them and is then clamped to an empty loop.
    if (end < 0 || start >= length) return MakeStatusStream(StreamStatus::RangeOutsideSource);
    // A loop that would run backwards is refused like an empty one; one that clamping empties plays silence.
    if (end <= start) return MakeStatusStream(StreamStatus::EmptyRange);
    start = std::max(start, 0);
    end = std::min(end, length);
    return MakeOrSilence(sizeof(LoopRegionStream),
                         [&] { return std::make_shared<LoopRegionStream>(input, start, end); });
}

SoundStreamRef MakeReverseStream(const SoundStreamRef& input) {
    const uint64_t bytes = input->SampleCount(MaxBlockFrames) * sizeof(float);
    return MakeOrSilence(bytes, [&] { return std::make_shared<ReverseStream>(input); });
}

// Returns null when memory is short, rather than a silent stream, so the caller has to check the
// result.
std::shared_ptr<LoopWindowStream> MakeLoopWindow(const SoundStreamRef& input, int32_t centre, int32_t length) {
    if (MayAllocate(input->SampleCount(MaxBlockFrames) * sizeof(float))) {
        try {
            return std::make_shared<LoopWindowStream>(input, centre, length);
        } catch (const std::bad_alloc&) {
        }
    }
    ReportAllocationFailure();
    return nullptr;
}

// At 48000 Hz the seam is 2400 frames, and a length of 3000 is raised to 4800. The seam is at
// least one frame because ReadSeam divides by it.
LoopWindowStream::LoopWindowStream(const SoundStreamRef& input, int32_t centre, int32_t length)
    : SoundFilter(input),
      fadeLength_(std::max(MillisecondsToSamples(SeamMilliseconds, SampleRate()), 1)),
      // Never shorter than two seams, so that the loop outlasts its cross-fade at any rate.
      windowLength_(
          std::max({length, MillisecondsToSamples(ShortestWindowMilliseconds, SampleRate()), 2 * fadeLength_})),
      tail_(NewInputBlock()) {
    SetCentre(centre);
}

void LoopWindowStream::SetCentre(int32_t centre) {
    windowStart_ = std::max(centre - windowLength_ / 2, 0);
    Input().Seek(windowStart_);
    // The first pass begins without a fade, as no tail has been heard before it. This holds only
    // if the input really is within the seam after the seek.
    straight_ = GetPosition() < windowStart_ + fadeLength_;
}

void LoopWindowStream::Read(float* buffer, int frames) {
    while (frames > 0) {
        int32_t position = GetPosition();
        // From FadeStart on, the material is heard only as the tail mixed into the seam, so the
        // jump back happens there.
        if (position >= FadeStart() || position < windowStart_) {
            position = windowStart_;
            Input().Seek(position);
            straight_ = false;
        }
        const int32_t offset = position - windowStart_;
        // Once past the seam, a return to it fades out of the tail.
        if (offset > fadeLength_) straight_ = false;
        const bool isOnSeam = !straight_ && offset < fadeLength_;
        // Each piece stops at the end of the seam or at FadeStart, so that it is wholly mixed or
        // wholly plain.
        const int count = std::min(isOnSeam ? fadeLength_ - offset : FadeStart() - position, frames);
        if (isOnSeam) {
            ReadSeam(buffer, offset, count);
        } else {
            Input().Read(buffer, count);
        }
        buffer += SampleCount(count);
        frames -= count;
    }
}

void LoopWindowStream::ReadSeam(float* buffer, int32_t offset, int frames) {
    Input().Seek(FadeStart() + offset);
    Input().Read(tail_.data(), frames);
    // The window's start is read last, which leaves the input where Read has to go on.
    Input().Seek(windowStart_ + offset);
    Input().Read(buffer, frames);
    for (size_t index = 0; index < SampleCount(frames); ++index) {
        const auto frame = static_cast<float>(offset + index / SampleCount(1));
        // The seam opens entirely on the tail, which follows on from the last frame before the
        // jump, and halfway through both count equally.
        buffer[index] = std::lerp(tail_[index], buffer[index], frame / static_cast<float>(fadeLength_));
    }
}

void LoopWindowStream::Seek(int32_t frame) {
    Input().Seek(WrapIntoWindow(frame));
}

int32_t LoopWindowStream::WrapIntoWindow(int64_t frame) const {
    return WrapInto(windowStart_, FadeStart(), frame);
}

}  // namespace vesk
