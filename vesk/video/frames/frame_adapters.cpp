/*
 * Builds chains that bring a frame source or a frame sink to a wanted size, shape, rate and pixel
 * format. Each step wraps the chain built so far, so the order of the statements is the order of
 * the wrappers, and most steps are added when the two formats differ in that respect. The source
 * functions answer a failed source with an empty reference, while the sink functions answer a
 * failed sink with a NullFrameSink that carries the Failed status.
 */
#include "vesk/video/frame_filters.h"

// Chains of filters put together for a writer: from the output settings, and from the writer's own format.

namespace vesk {
namespace {

bool HasSquarePixels(const VideoFormat& format) {
    // An unset pixel shape of 0:0 counts as square here.
    return format.image.aspectX == format.image.aspectY;
}

// A fitted side that misses the box by one pixel is rounding.
PixelSize SnapToBox(PixelSize fitted, PixelSize box) {
    // A fitted 1920x1079 in a 1920x1080 box becomes 1920x1080, which saves padding a single line.
    if (std::abs(fitted.width - box.width) == 1) {
        fitted.width = box.width;
    }
    if (std::abs(fitted.height - box.height) == 1) {
        fitted.height = box.height;
    }
    return fitted;
}

}  // namespace

FrameSourceRef AdaptToPictureSettings(const FrameSourceRef& source, const PictureSettings& settings) {
    if (source->IsFailed()) {
        return FrameSourceRef();
    }
    const VideoFormat from = source->Format();
    VideoFormat target = from;
    FrameSourceRef chain = source;
    if (settings.setSize) {
        target.image.width = settings.width;
        target.image.height = settings.height;
        target.image.aspectX = target.image.aspectY = 1;
    }
    if (settings.setRate) {
        target.frameRate = settings.frameRate;
        chain = MakeSpacingFilter(chain, settings.frameRate);
    }
    const AspectRatio fromAspect = DisplayAspect(from), targetAspect = DisplayAspect(target);
    if (fromAspect.num == 0 || targetAspect.num == 0) {
        return FrameSourceRef();
    }
    if (!HasSquarePixels(from)) {
        chain = MakeAspectCorrector(chain, fromAspect.num, fromAspect.den);
    } else if (!AspectRatiosEqual(fromAspect, targetAspect)) {
        // A square-pixel source is stretched to the target's shape: 1920x1080 for a 640x480 target
        // becomes 1920x1440 here, so the size step below starts from 4:3. A source with other
        // pixels keeps its own display shape in the branch above.
        chain = MakeAspectCorrector(chain, targetAspect.num, targetAspect.den);
    }
    // Made square, the picture may have changed size.
    if (settings.setSize && !chain->Format().image.SameSize(target.image)) {
        switch (settings.fit) {
            case PictureSettings::Fit::Pad:
                // Both pad filters centre the picture unscaled, whereas the fit filter scales it.
                // MakePadFilter may convert to Bgra32 first.
                chain = MakePadFilter(chain, target.image.width, target.image.height);
                break;
            case PictureSettings::Fit::PlainPad:
                chain = MakePlainPadFilter(chain, target.image.width, target.image.height);
                break;
            default:
                chain = MakeFitFilter(chain, target.image.width, target.image.height);
                break;
        }
    }
    return chain;
}

FrameSourceRef AdaptToSinkFormat(const FrameSourceRef& source, const VideoFormat& target, bool makeOpaque,
                                 bool keepPixelAspect) {
    if (source->IsFailed()) {
        return FrameSourceRef();
    }
    FrameSourceRef chain = source;
    if (!keepPixelAspect && !HasSquarePixels(chain->Format())) {
        const AspectRatio shape = DisplayAspect(target);
        chain = MakeAspectCorrector(chain, shape.num, shape.den);
    }
    const VideoFormat& from = chain->Format();
    if (!from.image.SameSize(target.image) || !AspectRatiosEqual(DisplayAspect(from), DisplayAspect(target))) {
        PixelSize size = target.image.Size();
        if (from.image.IsComplete()) {
            size = SnapToBox(FitSize(from.image.Size(), size), size);
        }
        chain = MakeResizeFilter(chain, size.width, size.height);
    }
    if (makeOpaque) {
        // PixelFormatFilter flattens alpha itself on the way to a format without it, so this step
        // matters for targets that keep an alpha channel.
        chain = MakeOpaqueFilter(chain);
    }
    // Resizing may have turned the frames into Bgra32, so the conversion has to follow it. The
    // padding then fills what the fitted size leaves free, and passes frames that already have the
    // full size.
    chain = MakePixelFormatFilter(chain, target.image.format);
    return MakePadFilter(chain, target.image.width, target.image.height);
}

FrameSinkRef AdaptSinkToPictureSettings(const FrameSinkRef& sink, const PictureSettings& settings) {
    if (sink->IsFailed()) {
        return FrameSinkRef(new (std::nothrow) NullFrameSink(FrameStatus::Failed));
    }
    const VideoFormat from = sink->Format();
    VideoFormat target = from;
    FrameSinkRef chain = sink;
    if (settings.setSize) {
        target.image.width = settings.width;
        target.image.height = settings.height;
        // A sink that keeps its size keeps its pixel shape too. For a 720x576 sink with pixels of
        // 16:15, a request for 720x576 adds no shape or size step, and one for 640x480 adds the
        // size step alone, as both are 4:3.
        if (!target.image.SameSize(from.image)) {
            target.image.aspectX = target.image.aspectY = 1;
        }
    }
    if (settings.setRate) {
        target.frameRate = settings.frameRate;
        chain = MakeSpacingSink(chain, settings.frameRate);
    }
    if (!AspectRatiosEqual(DisplayAspect(target), DisplayAspect(from))) {
        chain = MakeAspectSink(chain, target);
    }
    if (!target.image.SameSize(from.image)) {
        chain = settings.fit == PictureSettings::Fit::Pad ? MakePadSink(chain, target.image.width, target.image.height)
                                                          : MakeFitSink(chain, target.image.width, target.image.height);
    }
    return chain;
}

FrameSinkRef AdaptSinkToFrameFormat(const FrameSinkRef& sink, const VideoFormat& frameFormat) {
    if (sink->IsFailed()) {
        return FrameSinkRef(new (std::nothrow) NullFrameSink(FrameStatus::Failed));
    }
    const VideoFormat own = sink->Format();
    FrameSinkRef chain = sink;
    // The three tests compare with the sink's own format, not with the growing chain. When they
    // find no difference, the sink itself is returned.
    if (!AspectRatiosEqual(DisplayAspect(own), DisplayAspect(frameFormat))) {
        chain = MakeAspectSink(chain, frameFormat);
    }
    if (!frameFormat.image.SameSize(own.image)) {
        chain = MakeFitSink(chain, frameFormat.image.width, frameFormat.image.height);
    }
    if (frameFormat.image.format != own.image.format) {
        chain = MakePixelFormatSink(chain, frameFormat.image.format);
    }
    return chain;
}

}  // namespace vesk
