#include "vesk/image/image_conversion.h"

#include <algorithm>
#include <vector>

#include "pixel_layout.h"
#include "yuv_conversion.h"

namespace vesk {
namespace {

bool ConvertsWithRgb(PixelFormat format) {
    return format == PixelFormat::Yuy2 || IsPlanar(format);
}

/// Decoded video goes into a frame of at least its size, in whose middle it stands.
bool FitsCentred(const RasterImage& target, const RasterImage& source) {
    return target.Format() == PixelFormat::Bgra32 &&
           (source.Format() == PixelFormat::Yuv420 || source.Format() == PixelFormat::Yuv420Full) &&
           target.Width() >= source.Width() && target.Height() >= source.Height();
}

}  // namespace

bool ConvertImage(RasterImage& target, const RasterImage& source) {
    if (!source.IsValid() || !target.Create(target.Info())) return false;
    if (FitsCentred(target, source)) {
        ConvertYuvToRgb(target, source);
        return true;
    }
    if (!target.Info().SameSize(source.Info())) return false;
    const PixelFormat from = source.Format();
    const PixelFormat to = target.Format();
    if (from == to) return target.CopyPixels(source);
    if (IsRgb(from) && IsRgb(to)) {
        return CopyImageAreaQuiet(source, target, source.Width(), source.Height()) == TaskResult::Done;
    }
    if (IsRgb(from) && ConvertsWithRgb(to)) {
        ConvertRgbToYuv(target, source);
        return true;
    }
    if (ConvertsWithRgb(from) && IsRgb(to)) {
        ConvertYuvToRgb(target, source);
        return true;
    }
    if (ConvertYuvToYuv(target, source)) return true;
    return ConvertsWithRgb(from) && ConvertsWithRgb(to) &&
           ConvertImage(target, ConvertedImage(source, PixelFormat::Bgra32));
}

RasterImage ConvertedImage(const RasterImage& source, PixelFormat format) {
    ImageInfo info(format, source.Width(), source.Height());
    info.CopyResolutionAndAspect(source.Info());
    RasterImage converted(info);
    if (!ConvertImage(converted, source)) converted.Clear();
    return converted;
}

TaskResult CopyImageArea(const RasterImage& source, TaskContext& task, RasterImage& destination, int width,
                         int height) {
    if (!source.IsValid() || !destination.IsValid() || !IsRgb(source.Format()) || !IsRgb(destination.Format())) {
        return TaskResult::Failed;
    }
    width = std::min({width, source.Width(), destination.Width()});
    height = std::min({height, source.Height(), destination.Height()});
    if (width <= 0 || &source == &destination) return TaskResult::Done;

    constexpr int pixelsPerCheck = 1 << 22;  // Some hundredths of a second.
    const int rowsPerCheck = std::max(1, pixelsPerCheck / width);
    std::vector<Color> pixels(width);
    for (int y = 0; y < height; ++y) {
        if (y % rowsPerCheck == 0 && task.IsCancelled()) return TaskResult::Cancelled;
        if (source.Format() == destination.Format()) {
            std::copy_n(source.Row(y), width * BytesPerPixel(source.Format()), destination.Row(y));
        } else {
            UnpackPixels(source.Format(), source.Row(y), pixels);
            PackPixels(destination.Format(), pixels, destination.Row(y));
        }
    }
    return TaskResult::Done;
}

TaskResult CopyImageAreaQuiet(const RasterImage& source, RasterImage& destination, int width, int height) {
    PlainTaskContext task;
    return CopyImageArea(source, task, destination, width, height);
}

}  // namespace vesk
