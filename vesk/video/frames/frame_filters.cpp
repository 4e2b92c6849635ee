/*
 * Implements the picture filters of a pull chain and the functions that put them together. A
 * filter's GetFrame asks the inner source for a frame, then replaces or edits frame.image and
 * hands it on; a false from the inner source is passed along at once. Constructors that change the
 * picture's description do so in format_, so a chain can be planned from Format() before a frame
 * is fetched. The Make functions add the conversions a filter needs in front of it, which means
 * the pixel format at the end of a chain may differ from the source's.
 */
#include "vesk/video/frame_filters.h"

#include <numeric>

#include "vesk/image/crop_rotate.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_operations.h"
#include "vesk/image/image_scaling.h"
#include "vesk/video/frames/frame_scaling.h"

// The filters that change the pictures themselves.

namespace vesk {
namespace {

bool IsAlphaFormat(PixelFormat format) {
    return format == PixelFormat::Bgra32 || format == PixelFormat::Argb1555 || format == PixelFormat::Rgba32;
}

// A new descriptor of that format and size that keeps the source's resolution and pixel shape.
ImageInfo Reshaped(const ImageInfo& source, PixelFormat format, int32_t width, int32_t height) {
    ImageInfo info(format, width, height);
    info.CopyResolutionAndAspect(source);
    return info;
}

// The rectangle of `size` centred on the image, cut out or padded with black.
bool CutCentred(const RasterImage& image, int32_t width, int32_t height, RasterImage& result) {
    // The offsets go negative when the result is larger than the image: 640x360 placed in 640x480
    // gives top = -60 and a bottom edge of 420, so 60 lines are added on each side.
    const int32_t left = (image.Width() - width) / 2, top = (image.Height() - height) / 2;
    result = RasterImage();
    result.ReshapeLike(ImageInfo(image.Format(), width, height));
    return CropFramePicture(image, MakeCropRequest(left, top, left + width, top + height), result) && result.IsValid();
}

// Replaces a Yuy2 picture with a Yuv420 one and leaves other formats as they are. The frame
// receives the new picture after the conversion has succeeded. PadFilter and FitFilter announce
// Yuv420 for a Yuy2 source because of this step.
bool ToPlanar(VideoFrame& frame) {
    if (frame.image.Format() != PixelFormat::Yuy2) {
        return true;
    }
    RasterImage planar(ImageInfo(PixelFormat::Yuv420, frame.image.Width(), frame.image.Height()));
    if (!ConvertImage(planar, frame.image)) {
        return false;
    }
    frame.image = std::move(planar);
    return true;
}

class PixelFormatFilter final : public FrameFilter {
public:
    PixelFormatFilter(const FrameSourceRef& inner, PixelFormat format) : FrameFilter(inner), target_(format) {
        format_.image = Reshaped(format_.image, format, format_.image.width, format_.image.height);
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        if (frame.image.Format() == target_) {
            return true;
        }
        // Alpha has to be applied while the picture still has it, since the target format cannot
        // carry it any further.
        if (!IsAlphaFormat(target_) && IsAlphaFormat(frame.image.Format()) &&
            FlattenAlpha(frame.image) != TaskResult::Done) {
            SetFailed(FrameStatus::Failed);
            return false;
        }
        RasterImage converted(Reshaped(frame.image.Info(), target_, frame.image.Width(), frame.image.Height()));
        // Success from ConvertImage is not enough by itself: the result must also have the target
        // format and the unchanged size, as announced in format_.
        if (!ConvertImage(converted, frame.image) || converted.Format() != target_ ||
            !converted.Info().SameSize(frame.image.Info())) {
            SetFailed(FrameStatus::ConversionFailed);
            return false;
        }
        frame.image = std::move(converted);
        return true;
    }

private:
    PixelFormat target_;
};

// Brings frames to a fixed size without scaling: larger pictures lose their edges and smaller ones
// gain borders, both evenly around the centre.
class PadFilter final : public FrameFilter {
public:
    PadFilter(const FrameSourceRef& inner, int32_t width, int32_t height)
        : FrameFilter(inner), width_(width), height_(height) {
        format_.image = Reshaped(format_.image,
                                 format_.image.format == PixelFormat::Yuy2 ? PixelFormat::Yuv420 : format_.image.format,
                                 width, height);
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        if (frame.image.Width() == width_ && frame.image.Height() == height_) {
            return true;
        }
        RasterImage cut;
        // The picture is cut into a separate image and moved into the frame after both steps have
        // succeeded.
        if (!ToPlanar(frame) || !CutCentred(frame.image, width_, height_, cut)) {
            SetFailed(FrameStatus::ProcessingFailed);
            return false;
        }
        frame.image = std::move(cut);
        return true;
    }

private:
    int32_t width_;
    int32_t height_;
};

// Scales frames to exactly the given size, whatever that does to their proportions. A pixel aspect
// with both terms positive replaces the source's; the default of 0:0 keeps it.
class ResizeFilter final : public FrameFilter {
public:
    ResizeFilter(const FrameSourceRef& inner, int32_t width, int32_t height, AspectRatio pixelAspect = {})
        : FrameFilter(inner), pixelAspect_(pixelAspect) {
        format_.image = Reshaped(format_.image, format_.image.format, width, height);
        if (pixelAspect_.num > 0 && pixelAspect_.den > 0)
            format_.image.SetAspectRatio(pixelAspect_.num, pixelAspect_.den);
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        // The size comes from format_ and the pixel format from the frame itself. The pixel aspect
        // is set by the same rule as in the constructor, so frames match the announced
        // description.
        ImageInfo info = Reshaped(frame.image.Info(), frame.image.Format(), format_.image.width, format_.image.height);
        if (pixelAspect_.num > 0 && pixelAspect_.den > 0) info.SetAspectRatio(pixelAspect_.num, pixelAspect_.den);
        RasterImage scaled(info);
        if (!scaled.IsValid() || !ScaleFramePicture(frame.image, scaled)) {
            SetFailed(FrameStatus::ProcessingFailed);
            return false;
        }
        frame.image = std::move(scaled);
        return true;
    }

private:
    AspectRatio pixelAspect_;
};

// Scales frames to fit inside the box with their proportions kept, then centres them and fills the
// rest with borders.
class FitFilter final : public FrameFilter {
public:
    FitFilter(const FrameSourceRef& inner, int32_t width, int32_t height) : FrameFilter(inner) {
        const PixelFormat format =
            format_.image.format == PixelFormat::Yuy2 ? PixelFormat::Yuv420 : format_.image.format;
        format_.image = Reshaped(format_.image, format, width, height);
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        // An incomplete box description fails before a frame is taken from the inner source.
        if (!format_.image.IsComplete()) {
            SetFailed(FrameStatus::Failed);
            return false;
        }
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        const PixelSize box = format_.image.Size();
        if (frame.image.Info().Size() == box) {
            return true;
        }
        PixelSize fitted = FitSize(frame.image.Info().Size(), box);
        // A side one pixel short of the box is rounding: fill the box.
        fitted.width = std::abs(fitted.width - box.width) == 1 ? box.width : fitted.width;
        fitted.height = std::abs(fitted.height - box.height) == 1 ? box.height : fitted.height;
        // The destination is allocated before ToPlanar runs below, so it must already have the
        // format the frame will have by then: Yuv420 for a Yuy2 frame.
        RasterImage scaled(Reshaped(
            frame.image.Info(), frame.image.Format() == PixelFormat::Yuy2 ? PixelFormat::Yuv420 : frame.image.Format(),
            fitted.width, fitted.height));
        if (!ToPlanar(frame) || !scaled.IsValid() || !ScaleFramePicture(frame.image, scaled)) {
            SetFailed(FrameStatus::ProcessingFailed);
            return false;
        }
        if (fitted == box) {
            frame.image = std::move(scaled);
            return true;
        }
        RasterImage placed;
        // A side shorter than the box is padded here. When FitSize gives 1280x534 for a 1280x720
        // box, 93 lines are added above and below.
        if (!CutCentred(scaled, box.width, box.height, placed)) {
            SetFailed(FrameStatus::ProcessingFailed);
            return false;
        }
        frame.image = std::move(placed);
        return true;
    }
};

// Square pixels: only the description changes here, a resize filter below it changes the pictures.
class SquarePixelFilter final : public FrameFilter {
public:
    explicit SquarePixelFilter(const FrameSourceRef& inner) : FrameFilter(inner) {
        format_.image.aspectX = format_.image.aspectY = 1;
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        frame.image.SetAspectRatio(1, 1);
        return true;
    }
};

// Flattens alpha in place and leaves the announced format as it was, so an alpha format stays one.
class OpaqueFilter final : public FrameFilter {
public:
    using FrameFilter::FrameFilter;

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override {
        if (!GetInnerFrame(task, frame, waitMs)) {
            return false;
        }
        return frame.image.IsValid() && FlattenAlpha(frame.image) == TaskResult::Done;
    }
};

// This is a range test on the order of the enumerators. A new PixelFormat placed between Bgra32
// and Nv12 would count as paddable without any change here.
bool IsPadFormat(PixelFormat format) {
    return format >= PixelFormat::Bgra32 && format <= PixelFormat::Nv12;
}

}  // namespace

// The source's format picks the scaler. The caller prepares the result with the wanted size and
// format beforehand, because the target size is taken from nowhere else.
bool ScaleFramePicture(const RasterImage& image, RasterImage& result) {
    switch (image.Format()) {
        case PixelFormat::Yuv420:
        case PixelFormat::Yuv420Full:
            return ScaleImagePlanar(image, result) == TaskResult::Done;
        case PixelFormat::Bgra32:
            return ScaleImageSmooth32(image, result) == TaskResult::Done;
        default:
            return ScaleImageSmooth(image, result) == TaskResult::Done;
    }
}

bool CropFramePicture(const RasterImage& image, const CropRotateRequest& request, RasterImage& result) {
    const PixelFormat format = image.Format();
    if (IsPlanar(format)) return CropRotatePlanar(image, request, result) == TaskResult::Done;
    // Rgb24 has three bytes per pixel, which is the last argument.
    if (format == PixelFormat::Rgb24) return CropRotatePacked(image, request, result, 3) == TaskResult::Done;
    return CropRotateImage(image, request, result) == TaskResult::Done;
}

bool AspectRatiosEqual(AspectRatio a, AspectRatio b) {
    const bool aSet = a.num != 0 && a.den != 0, bSet = b.num != 0 && b.den != 0;
    // Cross-multiplying in 64 bits avoids both division and overflow: 4:3 equals 16:12, as 4 x 12
    // = 16 x 3. Two unset ratios are equal, and a set one never equals an unset one.
    return aSet == bSet && (!aSet || int64_t{a.num} * b.den == int64_t{b.num} * a.den);
}

AspectRatio DisplayAspect(const VideoFormat& format) {
    if (format.image.width == 0 || format.image.height == 0) {
        return {};
    }
    const int64_t num = int64_t{format.image.width} * format.image.aspectX;
    const int64_t den = int64_t{format.image.height} * format.image.aspectY;
    // For 720x576 with pixels of 16:15 the products are 11520 and 8640, their divisor is 2880, and
    // the display shape is 4:3.
    const int64_t divisor = std::gcd(num, den);
    // A pixel shape of 0:0 leaves the display shape unset too.
    if (divisor == 0) return {};
    return {static_cast<int32_t>(num / divisor), static_cast<int32_t>(den / divisor)};
}

FrameSourceRef MakePixelFormatFilter(const FrameSourceRef& source, PixelFormat format) {
    return MakeFrameFilter<PixelFormatFilter>(source, format);
}

FrameSourceRef MakePadFilter(const FrameSourceRef& source, int32_t width, int32_t height) {
    if (!IsPadFormat(source->Format().image.format)) {
        // The conversion must sit inside the pad filter, so that the cropping sees Bgra32 and the
        // chain announces it.
        return MakePlainPadFilter(MakePixelFormatFilter(source, PixelFormat::Bgra32), width, height);
    }
    return MakePlainPadFilter(source, width, height);
}

FrameSourceRef MakePlainPadFilter(const FrameSourceRef& source, int32_t width, int32_t height) {
    return MakeFrameFilter<PadFilter>(source, width, height);
}

FrameSourceRef MakeResizeFilter(const FrameSourceRef& source, int32_t width, int32_t height) {
    return MakeResizeFilter(source, width, height, AspectRatio{});
}

FrameSourceRef MakeResizeFilter(const FrameSourceRef& source, int32_t width, int32_t height, AspectRatio pixelAspect) {
    const PixelFormat format = source->Format().image.format;
    // This also depends on the enumerator order: formats after Rgb24, except Yuv420, are scaled as
    // Bgra32. A caller that needs a certain format has to convert after the resize, as
    // AdaptToSinkFormat does.
    if (format > PixelFormat::Rgb24 && format != PixelFormat::Yuv420) {
        return MakeFrameFilter<ResizeFilter>(MakePixelFormatFilter(source, PixelFormat::Bgra32), width, height,
                                             pixelAspect);
    }
    return MakeFrameFilter<ResizeFilter>(source, width, height, pixelAspect);
}

// The reverse of DisplayAspect: a 4:3 display at 720x576 gives 2304 and 2160, which reduce to
// pixels of 16:15. Unset input falls back to square pixels.
AspectRatio PixelAspectForDisplayAspect(AspectRatio display, int32_t width, int32_t height) {
    if (display.num == 0 || display.den == 0 || width == 0 || height == 0) return {1, 1};
    // (num / den) / (width / height)
    const int64_t num = int64_t{display.num} * height;
    const int64_t den = int64_t{display.den} * width;
    const int64_t divisor = std::gcd(num, den);
    return {static_cast<int32_t>(num / divisor), static_cast<int32_t>(den / divisor)};
}

FrameSourceRef MakeFitFilter(const FrameSourceRef& source, int32_t width, int32_t height) {
    return MakeFrameFilter<FitFilter>(source, width, height);
}

FrameSourceRef MakeAspectCorrector(const FrameSourceRef& source, int32_t displayWidth, int32_t displayHeight) {
    if (source->IsFailed()) {
        return FrameSourceRef();
    }
    if (displayWidth == 0 || displayHeight == 0) {
        // Without a given shape the source's own is used. It may be unset as well, in which case
        // the zero tests below keep the size and avoid dividing by zero.
        const AspectRatio own = DisplayAspect(source->Format());
        displayWidth = own.num;
        displayHeight = own.den;
    }
    const int64_t w = source->Format().image.width, h = source->Format().image.height;
    // t is the width that gives the display shape at the present height. For 4:3, 720x576 has t =
    // 768 and is widened to 768x576. 720x480 has t = 640, already exceeded, so the height becomes
    // 3 x 720 / 4 = 540 instead.
    const int64_t t =
        displayWidth == 0 || displayHeight == 0 ? w : std::max<int64_t>(0, h * displayWidth / displayHeight);
    int64_t width = w, height = h;
    if (w < t) {
        width = t;
    } else if (displayWidth != 0) {
        height = std::max<int64_t>(0, int64_t{displayHeight} * w / displayWidth);
    }
    // Odd sides are rounded up, since Yuv420 shares a chroma sample among 2x2 pixels. This also
    // absorbs truncation: 853x480 at 16:9 computes a height of 479 and ends as 854x480.
    width += width % 2;
    height += height % 2;
    FrameSourceRef chain = source;
    if (width != w || height != h) {
        chain = MakeResizeFilter(chain, static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
    // This filter goes on even when no resize was needed, and it must be the outer one, because
    // the resize filter copies the old pixel shape to its output.
    return MakeFrameFilter<SquarePixelFilter>(chain);
}

FrameSourceRef MakeOpaqueFilter(const FrameSourceRef& source) {
    return MakeFrameFilter<OpaqueFilter>(source);
}

}  // namespace vesk
