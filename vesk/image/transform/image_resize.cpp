#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "../pixels/pixel_layout.h"
#include "vesk/core/unique_handle.h"
#include "vesk/image/gdiplus_api.h"
#include "vesk/image/gdiplus_bitmap.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_scaling.h"

namespace vesk {
namespace {

PlanarScaler planarScaler;

bool DrawScaledWithGdiPlus(RasterImage& destination, const RasterImage& source, ScaleFilter filter) {
    const GdiPlusBitmap from = ShareWithGdiPlus(source);
    const GdiPlusBitmap to = ShareWithGdiPlus(destination);
    UniqueHandle<Gdiplus::GpGraphics*, flat::GdipDeleteGraphics> graphics;
    UniqueHandle<Gdiplus::GpImageAttributes*, flat::GdipDisposeImageAttributes> attributes;
    if (!from || !to || flat::GdipGetImageGraphicsContext(to.get(), graphics.put()) != Gdiplus::Ok ||
        flat::GdipCreateImageAttributes(attributes.put()) != Gdiplus::Ok) {
        return false;
    }
    destination.Erase();
    // Mirroring the source at its edges keeps the border from fading into what lies outside.
    flat::GdipSetImageAttributesWrapMode(attributes.get(), Gdiplus::WrapModeTileFlipXY, 0xFF000000, FALSE);
    flat::GdipSetInterpolationMode(graphics.get(), filter == ScaleFilter::Bicubic
                                                       ? Gdiplus::InterpolationModeHighQualityBicubic
                                                       : Gdiplus::InterpolationModeBilinear);
    return flat::GdipDrawImageRectRectI(graphics.get(), from.get(), 0, 0, destination.Width(), destination.Height(), 0,
                                        0, source.Width(), source.Height(), Gdiplus::UnitPixel, attributes.get(),
                                        nullptr, nullptr) == Gdiplus::Ok;
}

/// Draws an RGB source over the whole of an RGB destination of any format. The formats that GDI+ has no bitmap for are
/// drawn from, or into, a Bgra32 copy.
bool DrawScaled(RasterImage& destination, const RasterImage& source, ScaleFilter filter) {
    const bool drawsFromSource = GdiPlusPixelFormatOf(source.Format()) != 0;
    const bool drawsIntoDestination = GdiPlusPixelFormatOf(destination.Format()) != 0;
    const RasterImage converted = drawsFromSource ? RasterImage() : ConvertedImage(source, PixelFormat::Bgra32);
    const RasterImage& from = drawsFromSource ? source : converted;
    if (drawsIntoDestination) return DrawScaledWithGdiPlus(destination, from, filter);
    RasterImage scaled(PixelFormat::Bgra32, destination.Width(), destination.Height());
    return DrawScaledWithGdiPlus(scaled, from, filter) && ConvertImage(destination, scaled);
}

/// For each of `count` pixels, the source pixel under its centre, the range clipped at the source's end. A pixel whose
/// centre falls outside the source ends the map there.
std::vector<int> NearestSources(double start, double length, int sourceCount, int count) {
    if (start + length > sourceCount) length = sourceCount - start;
    std::vector<int> sources;
    sources.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double centre = length * (i + 0.5) / count + start;
        if (!(centre > -1 && centre < sourceCount)) break;
        sources.push_back(static_cast<int>(centre));
    }
    return sources;
}

}  // namespace

RasterImage ResizeImage(const RasterImage& source, int width, int height, ResizeMethod method) {
    ImageInfo info(source.Format(), width, height);
    info.CopyResolutionAndAspect(source.Info());
    RasterImage resized(info);
    // A method that draws nothing (an unknown one, a smooth resize that fails, a nearest one of an indexed picture)
    // leaves the new image as it was made.
    if (method == ResizeMethod::Smooth) std::ignore = ResizeImageSmooth(resized, source);
    if (method == ResizeMethod::Nearest) {
        // A video picture has no nearest-neighbour resize: it gives no image rather than one of undrawn pixels, which
        // callers would show as if it were the picture.
        if (IsYuv(source.Format())) resized.Clear();
        if (IsRgb(source.Format())) std::ignore = ResizeImageNearest(resized, source);
    }
    return resized;
}

TaskResult ResizeImageNearest(RasterImage& destination, const RasterImage& source) {
    PlainTaskContext task;
    if (!destination.Create(destination.Info())) return TaskResult::Failed;
    const SourceRegion whole{0, 0, static_cast<double>(source.Width()), static_cast<double>(source.Height())};
    return ScaleRegionNearest(source, whole, destination, task);
}

bool ResizeImageFast(RasterImage& destination, const RasterImage& source) {
    const PixelFormat format = source.Format();
    if (destination.Format() != format || !source.IsValid() || !destination.Create(destination.Info())) return false;
    if (IsPlanar(format)) return planarScaler && planarScaler(destination, source, ScaleFilter::Bilinear);
    return IsRgb(format) && DrawScaled(destination, source, ScaleFilter::Bilinear);
}

bool ResizeImageSmooth(RasterImage& destination, const RasterImage& source) {
    const PixelFormat format = source.Format();
    if (!destination.Create(destination.Info()) || !source.IsValid()) return false;
    if (IsPlanar(format)) {
        return destination.Format() == format && planarScaler &&
               planarScaler(destination, source, ScaleFilter::Bicubic);
    }
    return IsRgb(format) && IsRgb(destination.Format()) && DrawScaled(destination, source, ScaleFilter::Bicubic);
}

void SetPlanarScaler(PlanarScaler scaler) {
    planarScaler = std::move(scaler);
}

TaskResult ScaleRegionNearest(const RasterImage& source, SourceRegion region, RasterImage& destination,
                              TaskContext& /*task*/) {  // One pass without pauses: nothing to ask.
    // The 4-, 3- and 2-byte formats of B, G, R order and Rgba32; Rgb24 is not among them.
    if (!source.IsValid() || !destination.IsValid() || source.Format() != destination.Format() ||
        source.Format() == PixelFormat::Rgb24) {
        return TaskResult::Failed;
    }
    const std::vector<int> columns = NearestSources(region.x, region.width, source.Width(), destination.Width());
    // Rows end quietly where the source's do; a column outside the source refuses the region once a row is copied.
    const std::vector<int> rows = NearestSources(region.y, region.height, source.Height(), destination.Height());
    if (!rows.empty() && std::ssize(columns) < destination.Width()) return TaskResult::Failed;
    const bool isRgb = VisitRgbLayout(source.Format(), [&]<class Layout>(Layout) {
        for (int y = 0; y < std::ssize(rows); ++y) {
            const uint8_t* from = source.Row(rows[y]);
            uint8_t* to = destination.Row(y);
            for (const int column : columns) to = std::copy_n(from + column * Layout::Size, Layout::Size, to);
        }
    });
    return isRgb ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
