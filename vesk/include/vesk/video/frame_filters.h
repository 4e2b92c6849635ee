#pragma once

#include "vesk/video/frame_sink.h"
#include "vesk/video/frame_source.h"

// Filters that change the size, pixel format, timing or opacity of frames on their way from a source, and their
// counterparts in front of a sink. A factory given a failed source or sink hands out a failed one.

namespace vesk {

struct AspectRatio {
    int32_t num = 0;
    int32_t den = 0;
};

/// Equal when both are unset (a zero term) or both set and in the same proportion.
bool AspectRatiosEqual(AspectRatio a, AspectRatio b);
/// The shape of the whole picture, reduced: width x pixel aspect : height; 0:0 without a size.
AspectRatio DisplayAspect(const VideoFormat& format);
/// The shape of one pixel that shows width x height at the display shape, reduced; 1:1 when any term is 0.
AspectRatio PixelAspectForDisplayAspect(AspectRatio display, int32_t width, int32_t height);

/// The source itself when it can tell when its next frame begins, else a filter that reads one frame ahead.
FrameSourceRef WrapWithLookAhead(const FrameSourceRef& source);
/// Frames exactly 1/rate apart, repeating or dropping the source's frames as their times fall.
FrameSourceRef CreateFrameRateFilter(const FrameSourceRef& source, double rate);
/// Frames at least one frame duration apart. The source is replaced by its look-ahead.
FrameSourceRef MakeSpacingFilter(FrameSourceRef& source, double rate);
/// At least one frame per step of the minimum rate until `endMs`, repeating the last. The source is replaced by its
/// look-ahead.
FrameSourceRef MakeGapFiller(FrameSourceRef& source, int32_t endMs, double minimumRate);
FrameSourceRef MakePixelFormatFilter(const FrameSourceRef& source, PixelFormat format);
/// The picture centred on a frame of that size, cut or padded with black, not scaled.
FrameSourceRef MakePadFilter(const FrameSourceRef& source, int32_t width, int32_t height);
/// As MakePadFilter, without first bringing other formats to Bgra32.
FrameSourceRef MakePlainPadFilter(const FrameSourceRef& source, int32_t width, int32_t height);
FrameSourceRef MakeResizeFilter(const FrameSourceRef& source, int32_t width, int32_t height);
/// Scaled to width x height, whose pixels are then of the given shape.
FrameSourceRef MakeResizeFilter(const FrameSourceRef& source, int32_t width, int32_t height, AspectRatio pixelAspect);
/// Scaled to fit the box with its proportions kept, centred on black.
FrameSourceRef MakeFitFilter(const FrameSourceRef& source, int32_t width, int32_t height);
/// Square pixels for a picture of the given display shape (0 x 0: the source's own).
FrameSourceRef MakeAspectCorrector(const FrameSourceRef& source, int32_t displayWidth, int32_t displayHeight);
/// Every pixel opaque.
FrameSourceRef MakeOpaqueFilter(const FrameSourceRef& source);

/// At most one frame per frame slot of the rate.
FrameSinkRef MakeSpacingSink(const FrameSinkRef& sink, double rate);
/// A frame at least every step of the minimum rate, repeating the last one.
FrameSinkRef MakeGapFillingSink(const FrameSinkRef& sink, double minimumRate);
/// Frames of any format, converted to the sink's.
FrameSinkRef MakePixelFormatSink(const FrameSinkRef& sink, PixelFormat format);
/// Frames of width x height, centred and cut or padded to the sink's size.
FrameSinkRef MakePadSink(const FrameSinkRef& sink, int32_t width, int32_t height);
/// Frames of width x height, scaled to the sink's size.
FrameSinkRef MakeResizeSink(const FrameSinkRef& sink, int32_t width, int32_t height);
/// The same for frames whose pixels have the given shape.
FrameSinkRef MakeResizeSink(const FrameSinkRef& sink, int32_t width, int32_t height, AspectRatio pixelAspect);
/// Frames of width x height, fitted into the sink's size.
FrameSinkRef MakeFitSink(const FrameSinkRef& sink, int32_t width, int32_t height);
/// Frames of that format made square-pixelled.
FrameSinkRef MakeAspectSink(const FrameSinkRef& sink, const VideoFormat& frameFormat);

/// The picture block of the output settings.
struct PictureSettings {
    enum class Fit : int32_t { Fit = 0, Pad = 1, PlainPad = 2, FitAgain = 3 };
    bool setSize = false;
    bool setRate = false;
    /// Frames exactly one frame duration apart, repeating or dropping the source's.
    bool constantRate = false;
    Fit fit = Fit::Fit;
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 30;
};

/// Brings a source to the frame size, rate and fit of the settings.
FrameSourceRef AdaptToPictureSettings(const FrameSourceRef& source, const PictureSettings& settings);
/// Brings a source's frames to a sink's format: shape, size, opacity and pixel format.
FrameSourceRef AdaptToSinkFormat(const FrameSourceRef& source, const VideoFormat& target, bool makeOpaque,
                                 bool keepPixelAspect);
/// The same on the writing side.
FrameSinkRef AdaptSinkToPictureSettings(const FrameSinkRef& sink, const PictureSettings& settings);
/// Filters through which frames of `frameFormat` reach the sink in its own format.
FrameSinkRef AdaptSinkToFrameFormat(const FrameSinkRef& sink, const VideoFormat& frameFormat);

}  // namespace vesk
