/*
 * Changes the times at which frames are pulled from a source, by repeating, dropping or restamping
 * them. These decisions need the start of the next inner frame, so the factories first see to it
 * that the source can look one frame ahead and answer AvailableTime. The filters carry held frames
 * or due times from call to call, and SeekToTime resets that memory and passes the seek inward. An
 * AvailableTime equal to the inner duration stands for the end.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "vesk/video/frame_filters.h"
#include "vesk/video/frame_timing.h"

// The filters that decide when frames lie: reading ahead, a fixed rate, a least spacing and a greatest gap.

namespace vesk {
namespace {

// Rates at or below this count as zero and become 30 in the factories, before anything is divided
// by them.
constexpr double TinyRate = 2.220446049250313e-16;

// Reads one frame ahead, so that it can tell when the next frame begins.
class LookAheadFilter final : public FrameFilter {
public:
    using FrameFilter::FrameFilter;

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (holding_) {
            // The pixels of the frame before are drawn over by the next one read ahead.
            std::swap(frame, held_);
            holding_ = false;
            return true;
        }
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        return frame.image.IsValid();
    }

    bool SeekToTime(int32_t ms) override {
        // The frame read ahead belongs to the old position; its pixels stay for reuse.
        holding_ = false;
        return inner_->SeekToTime(ms);
    }

    bool Control(FrameControl kind, int32_t& time) override {
        // The filters below pass this question inward, so a chain that already has look-ahead
        // under them is not wrapped again.
        if (kind == FrameControl::NeedsNoLookAhead) {
            return true;
        }
        if (kind != FrameControl::AvailableTime) {
            return inner_->Control(kind, time);
        }
        if (!holding_) {
            // Control is given no task, so this read has a context of its own and waits without
            // limit.
            PlainTaskContext task;
            if (!inner_->GetFrame(task, held_, WaitWithoutLimit) || !held_.image.IsValid()) {
                // As when the frames are read: the end tells an open-ended film its length.
                AdoptInnerDuration();
                if (inner_->IsFailed()) {
                    return false;
                }
                time = inner_->DurationMs();
                return true;
            }
            holding_ = true;
        }
        time = held_.timeMs;
        return true;
    }

private:
    /// Also the pixels of a frame handed out, which the next one read ahead reuses.
    VideoFrame held_;
    bool holding_ = false;
};

// Hands out frames on a fixed grid. From 25 frames a second down to 10, the inner frame at 0 goes
// out as 0, the one at 40 is skipped, and the one at 80 goes out as 100, because the next begins
// only at 120.
class FrameRateFilter final : public FrameFilter {
public:
    FrameRateFilter(const FrameSourceRef& inner, double rate) : FrameFilter(inner), rate_(rate) {
        format_.frameRate = rate;
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        const int32_t start = TimeOf(next_);
        if (inner_->DurationMs() < start) {
            AdoptInnerDuration();
            return false;
        }
        ++next_;
        const int32_t after = TimeOf(next_);
        if (held_.image.IsValid()) {
            const int32_t nextInner = InnerAvailableTime();
            // If the held frame is still on show after the next grid time, a copy goes out and the
            // original stays; otherwise this is its last use and it is moved out, which makes the
            // next call read on.
            if (nextInner > after) {
                if (!frame.CopyFrom(held_)) {
                    return false;
                }
            } else {
                frame.MoveFrom(held_);
            }
            frame.timeMs = start;
            return true;
        }
        int32_t nextInner = 0;
        for (;;) {
            if (!GetInnerFrame(task, frame, waitMs)) {
                return false;
            }
            if (!inner_->Control(FrameControl::AvailableTime, nextInner)) {
                nextInner = inner_->DurationMs();
                break;
            }
            // Stops at the frame that covers start, or at one already beyond it. next_ was raised
            // above, so next_ > 1 leaves the very first grid frame out of the second case.
            if ((frame.timeMs > start + 1 && next_ > 1) || nextInner > start) {
                break;
            }
        }
        if (nextInner != inner_->DurationMs()) {
            // Grants a millisecond for rounding: with after at 100, an inner frame at 101 counts
            // as due, and this one is not held for a repeat.
            --nextInner;
        }
        if (nextInner > after && !held_.CopyFrom(frame)) {
            held_.Clear();
        }
        frame.timeMs = start;
        return true;
    }

    bool SeekToTime(int32_t ms) override {
        const int32_t duration = inner_->DurationMs();
        const int32_t t = std::min(std::max({ms, 0, start_}), duration);
        uint32_t n = static_cast<uint32_t>((t - start_) * rate_ * 0.001);
        n = std::min(n, static_cast<uint32_t>(rate_ * duration * 0.001));
        if (TimeOf(n) >= duration && n > 0) {
            --n;
        } else if (TimeOf(n) < t && TimeOf(n + 1) == t) {
            // Cutting to whole frames can fall one short of a time that lies on the grid: 33 ms at
            // 30 frames a second gives 0.99, so 0, although TimeOf(1) is 33.
            ++n;
        }
        next_ = n;
        if (!inner_->SeekToTime(TimeOf(n))) {
            return false;
        }
        held_.Clear();
        return true;
    }

    bool Control(FrameControl kind, int32_t& time) override {
        if (kind == FrameControl::AvailableTime) {
            time = TimeOf(next_);
            return true;
        }
        return inner_->Control(kind, time);
    }

private:
    int32_t TimeOf(uint32_t n) const { return start_ + FramesToMs(n, rate_); }

    uint32_t next_ = 0;
    VideoFrame held_;
    double rate_;
    int32_t start_ = 0;
};

// Whole milliseconds, rounded to the nearest: 24 frames a second give 42. Above 2000 the result is
// 0.
int32_t StepOf(double rate) {
    return static_cast<int32_t>(std::floor(1000 / rate + 0.5));
}

class SpacingFilter final : public FrameFilter {
public:
    SpacingFilter(const FrameSourceRef& inner, double rate) : FrameFilter(inner) {
        rate = rate == 0 ? 30 : std::min(rate, 1e6);
        step_ = StepOf(rate);
        format_.frameRate = rate;
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        // The first frame after the start or a seek goes out with its own time and leaves next_ as
        // it is.
        if (fresh_) {
            fresh_ = false;
            return GetInnerFrame(task, frame, waitMs) && frame.image.IsValid();
        }
        for (;;) {
            if (task.IsCancelled() || !GetInnerFrame(task, frame, waitMs) || !frame.image.IsValid()) {
                return false;
            }
            const int32_t available = InnerAvailableTime();
            // Reads on until the following frame begins past the due time, so the latest frame
            // before that is kept. With next_ at 0, a step of 100 and a frame each 40 ms, 40 is
            // dropped and 80 goes out as 100. The last frame is kept however close it lies.
            if (available > next_ + step_ || available == inner_->DurationMs()) {
                break;
            }
        }
        frame.timeMs = std::max(frame.timeMs, next_ + step_);
        next_ = frame.timeMs;
        return true;
    }

    bool SeekToTime(int32_t ms) override {
        next_ = ms;
        fresh_ = true;
        return inner_->SeekToTime(ms);
    }

    bool Control(FrameControl kind, int32_t& time) override {
        if (!inner_->Control(kind, time)) {
            return false;
        }
        if (kind == FrameControl::AvailableTime) {
            time = std::max(time, next_ + step_);
        }
        return true;
    }

private:
    int32_t step_ = 33;
    int32_t next_ = 0;
    bool fresh_ = true;
};

// Repeats the last frame while the next one lies more than a step ahead, up to the end time.
class GapFiller final : public FrameFilter {
public:
    GapFiller(const FrameSourceRef& inner, int32_t endMs, double minimumRate) : FrameFilter(inner), end_(endMs) {
        // At least 1, or the loop in Control would add zero for ever.
        step_ = std::max(1, StepOf(minimumRate));
        format_.frameRate = std::max(format_.frameRate, minimumRate);
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        // With a step of 100, last_ at 0, the next inner frame at 350 and the end far off, this
        // repeats at 100, 200 and 300; then 50 remain and the real frame is read.
        if (held_.image.IsValid() && last_ + step_ < end_ && InnerAvailableTime() - last_ > step_) {
            if (!frame.CopyFrom(held_)) {
                return false;
            }
            last_ += step_;
            frame.timeMs = last_;
            return true;
        }
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        if (held_.image.IsValid()) {
            // Keeps times rising, even if the inner frame is stamped at or before the last repeat.
            frame.timeMs = std::max(frame.timeMs, last_ + 1);
        } else if (last_ < end_) {
            // The first frame of the window comes no later than a step after its start.
            frame.timeMs = std::min(frame.timeMs, last_ + step_);
        } else {
            frame.timeMs = std::max(frame.timeMs, last_);
        }
        last_ = frame.timeMs;
        // From the end time on nothing is repeated, so no copy is kept.
        if (last_ >= end_ || !held_.CopyFrom(frame)) {
            held_.Clear();
        }
        return true;
    }

    bool SeekToTime(int32_t ms) override {
        held_.Clear();
        last_ = ms;
        return inner_->SeekToTime(ms);
    }

    // The next frame begins when the next repeat is due, and never more than a step before the last one.
    bool Control(FrameControl kind, int32_t& time) override {
        if (!inner_->Control(kind, time)) {
            return false;
        }
        if (kind == FrameControl::AvailableTime) {
            if (last_ + step_ < end_ && time - last_ > step_) {
                time = last_ + step_;
            }
            while (last_ - time > step_) {
                time += step_;
            }
        }
        return true;
    }

private:
    int32_t end_;
    int32_t step_ = 33;
    int32_t last_ = 0;  // The time of the frame handed out last.
    VideoFrame held_;
};

}  // namespace

FrameSourceRef WrapWithLookAhead(const FrameSourceRef& source) {
    int32_t unused = 0;
    if (source->Control(FrameControl::NeedsNoLookAhead, unused)) {
        return source;
    }
    return MakeFrameFilter<LookAheadFilter>(source);
}

FrameSourceRef CreateFrameRateFilter(const FrameSourceRef& source, double rate) {
    // A failed source yields an empty reference here, not a failed filter.
    if (source->IsFailed()) {
        return FrameSourceRef();
    }
    return MakeFrameFilter<FrameRateFilter>(WrapWithLookAhead(source), std::fabs(rate) <= TinyRate ? 30 : rate);
}

FrameSourceRef MakeSpacingFilter(FrameSourceRef& source, double rate) {
    // The caller's reference is replaced as well, so caller and filter share one look-ahead; a
    // frame already read ahead would be missing from the bare source.
    source = WrapWithLookAhead(source);
    return MakeFrameFilter<SpacingFilter>(source, rate);
}

FrameSourceRef MakeGapFiller(FrameSourceRef& source, int32_t endMs, double minimumRate) {
    source = WrapWithLookAhead(source);
    return MakeFrameFilter<GapFiller>(source, endMs, minimumRate <= TinyRate ? 30 : minimumRate);
}

}  // namespace vesk
