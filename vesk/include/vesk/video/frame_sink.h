#pragma once

#include "vesk/video/video_frame.h"

namespace vesk {

/// Where frames go: a writer, or a filter in front of one. Frames arrive in time order in the sink's own format.
class FrameSink : public Counted {
public:
    explicit FrameSink(const VideoFormat& format = {}) : format_(format) {}

    bool IsFailed() const { return Status() != FrameStatus::Working; }
    virtual FrameStatus Status() const { return status_; }
    const VideoFormat& Format() const { return format_; }
    int32_t LastTimeMs() const { return lastTimeMs_; }

    /// The format into which the sink turns every frame before it writes it; a frame already in it, at the sink's
    /// size, it writes as it is. The sink's own format unless the sink says otherwise.
    virtual PixelFormat WrittenFormat() const { return format_.image.format; }
    /// The frames are to come already in the format that the sink writes, at its size: that becomes its own.
    void TakeFramesAsWritten() {
        if (WrittenFormat() == format_.image.format) return;
        ImageInfo own(WrittenFormat(), format_.image.width, format_.image.height);
        own.aspectX = format_.image.aspectX;
        own.aspectY = format_.image.aspectY;
        own.resolutionX = format_.image.resolutionX;
        own.resolutionY = format_.image.resolutionY;
        format_.image = own;
    }

    /// False stops the film.
    [[nodiscard]] virtual bool WriteFrame(const VideoFrame& frame) = 0;
    /// Completes what the sink writes; true only when all of it was written.
    [[nodiscard]] virtual bool Finish() { return !IsFailed(); }
    /// The film's length in ms, for a writer whose container records it; the others take no notice.
    virtual void SetDuration(int32_t /*ms*/) {}

protected:
    void SetStatus(FrameStatus status) { status_ = status; }

    VideoFormat format_;
    FrameStatus status_ = FrameStatus::Working;
    int32_t lastTimeMs_ = 0;
};

/// A sink that has failed: it takes no frame.
class NullFrameSink final : public FrameSink {
public:
    explicit NullFrameSink(FrameStatus status = FrameStatus::Failed) { SetStatus(status); }
    bool WriteFrame(const VideoFrame&) override { return false; }
};

/// The one failed sink of the process, which is never destroyed; its status is Failed, as a missing writer's.
FrameSink& SharedFailedFrameSink();
using FrameSinkRef = NeverEmptyRef<FrameSink, SharedFailedFrameSink>;

/// A sink in front of another, which it holds.
class FrameSinkFilter : public FrameSink {
public:
    explicit FrameSinkFilter(FrameSinkRef inner) : FrameSink(inner->Format()), inner_(std::move(inner)) {}
    void SetDuration(int32_t ms) override { inner_->SetDuration(ms); }
    /// Its own failure, else that of the sink behind it.
    FrameStatus Status() const override { return status_ != FrameStatus::Working ? status_ : inner_->Status(); }
    bool Finish() override {
        if (inner_->Finish()) return !IsFailed();
        TakeInnerFailure();
        return false;
    }

protected:
    /// Passes a frame on and takes over the inner sink's last time and, when it failed, its reason.
    bool Pass(const VideoFrame& frame) {
        const bool written = inner_->WriteFrame(frame);
        lastTimeMs_ = inner_->LastTimeMs();
        if (!written) TakeInnerFailure();
        return written;
    }
    void TakeInnerFailure() {
        if (!IsFailed()) SetStatus(inner_->IsFailed() ? inner_->Status() : FrameStatus::Failed);
    }

    FrameSinkRef inner_;
};

}  // namespace vesk
