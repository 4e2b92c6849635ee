/*
 * Wraps a sink in filters that fit incoming frames to what it takes: their timing, pixel format or
 * size. A chain is built from the sink outward, and a frame runs the other way, from the filter
 * made last to the sink itself. The format a filter reports describes the frames it accepts, while
 * the format of the sink behind it says what it must deliver. A frame that cannot be converted
 * sets the filter's status to ProcessingFailed and goes no further.
 */
#include <cmath>

#include "vesk/image/crop_rotate.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/frame_filters.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/frames/frame_scaling.h"

// The filters in front of a sink.

namespace vesk {
namespace {

// A sink that has failed is not wrapped but replaced by a failed null sink, so the failure shows
// at the outer end of a chain.
template <class Filter, class... Arguments>
FrameSinkRef MakeSinkFilter(const FrameSinkRef& sink, Arguments&&... arguments) {
    if (sink->IsFailed()) {
        return FrameSinkRef(new (std::nothrow) NullFrameSink(FrameStatus::Failed));
    }
    auto* filter = new (std::nothrow) Filter(sink, std::forward<Arguments>(arguments)...);
    if (!filter) {
        ReportAllocationFailure();
    }
    return FrameSinkRef(filter);
}

// Takes frames of its own format: the wrapped sink's, with another pixel format or size.
template <class Base = FrameSinkFilter>
class ReshapingSink : public Base {
public:
    ReshapingSink(const FrameSinkRef& inner, PixelFormat format, int32_t width, int32_t height) : Base(inner) {
        ImageInfo info(format, width, height);
        info.CopyResolutionAndAspect(this->format_.image);
        this->format_.image = info;
    }
};

// Lets one frame through per time slot of the given rate. After a frame in slot 4, next_ is 5, and
// further frames of slot 4 or earlier are dropped.
class SpacingSink final : public FrameSinkFilter {
public:
    SpacingSink(const FrameSinkRef& inner, double rate) : FrameSinkFilter(inner) {
        rate = rate == 0 ? 30 : std::min(rate, 1e6);
        slot_ = FrameTimeBase(rate);
        format_.frameRate = rate;
    }

    bool WriteFrame(const VideoFrame& frame) override {
        const int64_t slot = RescaleTime(frame.timeMs, {1, 1000}, slot_);
        if (slot < next_) {
            // Dropping is no failure, so the writer is told to go on.
            return true;
        }
        next_ = slot + 1;
        return Pass(frame);
    }

private:
    Rational slot_;
    int64_t next_ = 0;
};

// Repeats the previous frame wherever the next lies more than a step ahead: at a minimum rate of
// 10 the step is 100, and frames at 0 and 350 go out at 0, 100, 200, 300 and 350. A minimum rate
// of zero turns this off.
class GapFillingSink final : public FrameSinkFilter {
public:
    GapFillingSink(const FrameSinkRef& inner, double minimumRate) : FrameSinkFilter(inner) {
        step_ = std::fabs(minimumRate) <= 2.2e-16 ? 0 : 1000 / minimumRate;
    }

    bool WriteFrame(const VideoFrame& frame) override {
        // Before the first frame there is nothing to repeat, so that frame itself fills the gap
        // from time 0.
        if (!held_.image.IsValid()) {
            (void)held_.CopyFrom(frame);
        }
        while (step_ > 0 && held_.image.IsValid() && last_ + step_ < frame.timeMs) {
            last_ += step_;
            // last_ keeps its fraction and just the stamp is rounded, so a step of 33.33 gives 33,
            // 67, 100 without drifting.
            held_.timeMs = static_cast<int32_t>(std::floor(last_ + 0.5));
            if (!Pass(held_)) {
                return false;
            }
        }
        if (!held_.CopyFrom(frame)) {
            held_.Clear();
        }
        last_ = frame.timeMs;
        return Pass(frame);
    }

private:
    double step_ = 0;
    double last_ = 0;
    VideoFrame held_;
};

class PixelFormatSink final : public ReshapingSink<> {
public:
    PixelFormatSink(const FrameSinkRef& inner, PixelFormat format)
        : ReshapingSink(inner, format, inner->Format().image.width, inner->Format().image.height) {}

    bool WriteFrame(const VideoFrame& frame) override {
        const ImageInfo& target = inner_->Format().image;
        if (frame.image.Format() == target.format) {
            return Pass(frame);
        }
        converted_.timeMs = frame.timeMs;
        converted_.durationMs = frame.durationMs;
        // The wrapped sink's own picture, made once: a frame of another size than it takes is refused here.
        if (!converted_.image.IsValid() && !converted_.image.Create(target)) {
            SetStatus(FrameStatus::ProcessingFailed);
            return false;
        }
        if (!ConvertImage(converted_.image, frame.image)) {
            SetStatus(FrameStatus::ProcessingFailed);
            return false;
        }
        return Pass(converted_);
    }

private:
    VideoFrame converted_;
};

// Cuts a window of the sink's size from the middle of the frame. Offsets turn negative where the
// frame is the smaller: 360 rows for a 480-row sink give top = 180 - 240 = -60, which asks for 60
// rows beyond the picture at each end.
class PadSink final : public ReshapingSink<> {
public:
    PadSink(const FrameSinkRef& inner, int32_t width, int32_t height)
        : ReshapingSink(inner, inner->Format().image.format, width, height) {}

    bool WriteFrame(const VideoFrame& frame) override {
        const ImageInfo& target = inner_->Format().image;
        const int32_t left = frame.image.Width() / 2 - target.width / 2;
        const int32_t top = frame.image.Height() / 2 - target.height / 2;
        cut_.timeMs = frame.timeMs;
        cut_.durationMs = frame.durationMs;
        cut_.image = RasterImage();
        cut_.image.ReshapeLike(ImageInfo(frame.image.Format(), target.width, target.height));
        if (!CropFramePicture(frame.image, MakeCropRequest(left, top, left + target.width, top + target.height),
                              cut_.image)) {
            SetStatus(FrameStatus::ProcessingFailed);
            return false;
        }
        return Pass(cut_);
    }

private:
    VideoFrame cut_;
};

class ResizeSink final : public ReshapingSink<> {
public:
    ResizeSink(const FrameSinkRef& inner, int32_t width, int32_t height, AspectRatio pixelAspect = {})
        : ReshapingSink(inner, inner->Format().image.format, width, height) {
        if (pixelAspect.num > 0 && pixelAspect.den > 0) format_.image.SetAspectRatio(pixelAspect.num, pixelAspect.den);
    }

    bool WriteFrame(const VideoFrame& frame) override {
        scaled_.timeMs = frame.timeMs;
        scaled_.durationMs = frame.durationMs;
        // The frame keeps its own pixel format here; size, resolution and aspect come from the
        // sink.
        ImageInfo info(frame.image.Format(), inner_->Format().image.width, inner_->Format().image.height);
        info.CopyResolutionAndAspect(inner_->Format().image);
        if (!scaled_.image.Create(info) || !ScaleFramePicture(frame.image, scaled_.image)) {
            SetStatus(FrameStatus::ProcessingFailed);
            return false;
        }
        return Pass(scaled_);
    }

private:
    VideoFrame scaled_;
};

// Relies on the order of PixelFormat: whatever lies between Bgra32 and Rgb24 counts as fit for the
// crop.
bool IsCropFormat(PixelFormat format) {
    return (format >= PixelFormat::Bgra32 && format <= PixelFormat::Rgb24) || format == PixelFormat::Yuv420 ||
           format == PixelFormat::Yuv420Full;
}

}  // namespace

FrameSinkRef MakeSpacingSink(const FrameSinkRef& sink, double rate) {
    return MakeSinkFilter<SpacingSink>(sink, rate);
}

FrameSinkRef MakeGapFillingSink(const FrameSinkRef& sink, double minimumRate) {
    return MakeSinkFilter<GapFillingSink>(sink, minimumRate);
}

FrameSinkRef MakePixelFormatSink(const FrameSinkRef& sink, PixelFormat format) {
    return MakeSinkFilter<PixelFormatSink>(sink, format);
}

FrameSinkRef MakePadSink(const FrameSinkRef& sink, int32_t width, int32_t height) {
    if (sink->Format().image.width == width && sink->Format().image.height == height) {
        return sink;
    }
    FrameSinkRef chain = sink;
    // PadSink takes over the format of the sink behind it, so putting the converter there makes
    // the padding run in Bgra32 and the conversion after it.
    if (!IsCropFormat(sink->Format().image.format)) {
        chain = MakePixelFormatSink(chain, PixelFormat::Bgra32);
    }
    return MakeSinkFilter<PadSink>(chain, width, height);
}

FrameSinkRef MakeResizeSink(const FrameSinkRef& sink, int32_t width, int32_t height) {
    return MakeResizeSink(sink, width, height, AspectRatio{});
}

FrameSinkRef MakeResizeSink(const FrameSinkRef& sink, int32_t width, int32_t height, AspectRatio pixelAspect) {
    FrameSinkRef chain = sink;
    const PixelFormat format = sink->Format().image.format;
    // Of the formats ordered after Rgb24, Yuv420 alone is scaled as it stands; for the others the
    // scaler works in Bgra32 and the conversion follows it.
    if (format > PixelFormat::Rgb24 && format != PixelFormat::Yuv420) {
        chain = MakePixelFormatSink(chain, PixelFormat::Bgra32);
    }
    return MakeSinkFilter<ResizeSink>(chain, width, height, pixelAspect);
}

FrameSinkRef MakeFitSink(const FrameSinkRef& sink, int32_t width, int32_t height) {
    const PixelSize box = sink->Format().image.Size();
    if (box == PixelSize{width, height}) {
        return sink;
    }
    const PixelSize fitted = FitSize({width, height}, box);
    // Frames are scaled first and padded second, since the resizer wraps the pad. If the fitted
    // size is 640x360 in a 640x480 box, a 1920x1080 frame shrinks to 640x360 and then gains 60
    // rows above and below.
    return MakeResizeSink(MakePadSink(sink, fitted.width, fitted.height), width, height);
}

FrameSinkRef MakeAspectSink(const FrameSinkRef& sink, const VideoFormat& frameFormat) {
    if (frameFormat.image.aspectX == frameFormat.image.aspectY) {
        return sink;
    }
    // The same height, the width that square pixels need for the same picture.
    const int64_t width =
        (int64_t{frameFormat.image.width} * frameFormat.image.aspectX + frameFormat.image.aspectY / 2) /
        std::max(1, frameFormat.image.aspectY);
    // An odd width is raised to even: 720 columns at 12:11 round to 785, so the filter takes
    // frames 786 wide.
    return MakeResizeSink(sink, static_cast<int32_t>(width + width % 2), frameFormat.image.height);
}

}  // namespace vesk
