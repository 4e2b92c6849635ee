#pragma once

#include <climits>
#include <new>

#include "vesk/core/diagnostics.h"
#include "vesk/core/task_context.h"
#include "vesk/video/video_frame.h"

namespace vesk {

/// Questions that a filter passes down its chain until a source answers.
enum class FrameControl : int32_t {
    NeedsNoLookAhead = 3,  ///< True when the source can tell when its next frame begins.
    AvailableTime = 4,     ///< The time up to which frames are known: when the next frame begins.
};

/// Where the frames of a film come from: a producer at the head of a chain, or a filter over another source. Frames
/// come in time order.
class FrameSource : public Counted {
public:
    /// A duration that is not known until the frames run out.
    static constexpr int32_t OpenEnded = INT32_MAX;
    /// A wait for the next frame that lasts until it comes.
    static constexpr int32_t WaitWithoutLimit = -1;

    FrameSource() = default;
    FrameSource(const VideoFormat& format, int32_t durationMs) : format_(format), durationMs_(durationMs) {}

    virtual bool IsFailed() const { return status_ != FrameStatus::Working; }
    virtual FrameStatus Status() const { return status_; }
    /// The next frame. `waitMs` bounds the wait for a frame that is still being made; WaitWithoutLimit waits until
    /// it comes. False at the end, on cancellation, after a failure (IsFailed tells which) or when none came in time.
    [[nodiscard]] virtual bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) = 0;
    [[nodiscard]] virtual bool SeekToTime(int32_t ms) = 0;
    /// Answers a question of the chain; `time` receives the answer to AvailableTime.
    virtual bool Control(FrameControl /*kind*/, int32_t& /*time*/) { return false; }

    const VideoFormat& Format() const { return format_; }
    /// In milliseconds; 0 when unknown.
    int32_t DurationMs() const { return durationMs_; }

protected:
    /// Stops the source for good; its frames lose their description.
    void SetFailed(FrameStatus status) {
        status_ = status;
        format_.ClearImage();
    }

    FrameStatus status_ = FrameStatus::Working;
    VideoFormat format_;
    int32_t durationMs_ = 0;
};

/// The one failed source of the process, which stands in for a missing one and is never destroyed.
FrameSource& SharedFailedFrameSource();
using FrameSourceRef = NeverEmptyRef<FrameSource, SharedFailedFrameSource>;

/// A source over another, whose format and duration it starts from and to which it passes what it does not change.
class FrameFilter : public FrameSource {
public:
    explicit FrameFilter(FrameSourceRef inner)
        : FrameSource(inner->Format(), inner->DurationMs()), inner_(std::move(inner)) {}

    bool IsFailed() const override { return status_ != FrameStatus::Working || inner_->IsFailed(); }
    FrameStatus Status() const override { return status_ != FrameStatus::Working ? status_ : inner_->Status(); }
    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        return GetInnerFrame(task, frame, waitMs);
    }
    bool SeekToTime(int32_t ms) override { return inner_->SeekToTime(ms); }
    bool Control(FrameControl kind, int32_t& time) override { return inner_->Control(kind, time); }

    const FrameSourceRef& Inner() const { return inner_; }

protected:
    /// The time of the inner source's next frame, or its duration when it cannot tell.
    int32_t InnerAvailableTime() {
        int32_t time = 0;
        return inner_->Control(FrameControl::AvailableTime, time) ? time : inner_->DurationMs();
    }
    /// An open-ended duration becomes the inner source's once that has run out.
    void AdoptInnerDuration() {
        if (durationMs_ == OpenEnded) {
            durationMs_ = inner_->DurationMs();
        }
    }
    /// The inner source's next frame. When it has none, this filter learns the length of an open-ended film from it.
    [[nodiscard]] bool GetInnerFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) {
        if (inner_->GetFrame(task, frame, waitMs)) {
            return true;
        }
        AdoptInnerDuration();
        return false;
    }

    FrameSourceRef inner_;
};

/// Makes a filter over a source that works, else hands out the failed source, as it does when memory runs out.
template <class Filter, class... Arguments>
FrameSourceRef MakeFrameFilter(const FrameSourceRef& source, Arguments&&... arguments) {
    if (source->IsFailed()) {
        return FrameSourceRef();
    }
    auto* filter = new (std::nothrow) Filter(source, std::forward<Arguments>(arguments)...);
    if (!filter) {
        ReportAllocationFailure();
    }
    return FrameSourceRef(filter);
}

}  // namespace vesk
