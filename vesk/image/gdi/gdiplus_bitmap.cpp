/*
 * Wraps a RasterImage's own pixel memory in a GDI+ bitmap. The pixel format is first mapped to a
 * GDI+ constant, then a bitmap is created over the existing rows, and the wrapping overloads add
 * the resolution and report a TaskResult. No rows are copied, so the image's memory must stay
 * alive and in place for as long as the bitmap is used.
 */
#include "vesk/image/gdiplus_bitmap.h"

#include "vesk/image/gdiplus_api.h"

namespace vesk {

void GdiPlusBitmapDeleter::operator()(Gdiplus::GpBitmap* bitmap) const {
    flat::GdipDisposeImage(bitmap);
}

int GdiPlusPixelFormatOf(PixelFormat format) {
    switch (format) {
        // clang-format off
        case PixelFormat::Bgra32:   return PixelFormat32bppARGB;
        case PixelFormat::Bgr24:    return PixelFormat24bppRGB;
        case PixelFormat::Rgb565:   return PixelFormat16bppRGB565;
        case PixelFormat::Argb1555: return PixelFormat16bppARGB1555;
        case PixelFormat::Xrgb1555: return PixelFormat16bppRGB555;
        case PixelFormat::Indexed4: return PixelFormat4bppIndexed;
        case PixelFormat::Indexed8: return PixelFormat8bppIndexed;
        default:                    return PixelFormatUndefined;
            // clang-format on
    }
}

GdiPlusBitmap ShareWithGdiPlus(const RasterImage& image) {
    const int format = GdiPlusPixelFormatOf(image.Format());
    // Formats that have no entry in the mapping, such as Rgb24 or Yuy2, stop here, before GDI+ is
    // called.
    if (!image.IsValid() || format == PixelFormatUndefined) return nullptr;
    Gdiplus::GpBitmap* bitmap = nullptr;
    // The const_cast only satisfies the signature: anything drawn into the bitmap would change the
    // image's own pixels.
    const Gdiplus::Status status = flat::GdipCreateBitmapFromScan0(image.Width(), image.Height(), image.Stride(),
                                                                   format, const_cast<BYTE*>(image.Bits()), &bitmap);
    return GdiPlusBitmap(status == Gdiplus::Ok ? bitmap : nullptr);
}

GdiPlusBitmap WrapAsGdiPlusBitmap(const RasterImage& image) {
    PlainTaskContext task;
    return WrapAsGdiPlusBitmap(image, task).bitmap;
}

WrappedBitmap WrapAsGdiPlusBitmap(const RasterImage& image, TaskContext& task, int targetFormat) {
    // Saving takes the formats of B, G, R order and the 16-bit ones with their own alpha or green; callers convert the
    // others first.
    const bool savable = image.Format() >= PixelFormat::Bgra32 && image.Format() <= PixelFormat::Argb1555;
    GdiPlusBitmap bitmap = savable ? ShareWithGdiPlus(image) : nullptr;
    if (!bitmap) return {};
    if (task.IsCancelled()) return {TaskResult::Cancelled, nullptr};
    const ImageInfo& info = image.Info();
    // With either resolution at 0 the bitmap keeps the one GDI+ gave it.
    if (info.resolutionX != 0 && info.resolutionY != 0) {
        // Pixels per metre become dots per inch: 3780 gives about 96. The horizontal value is
        // worked out from the vertical one and the aspect ratio where that is set.
        const auto dpiX = static_cast<float>(info.ShapedResolutionX() * MetresPerInch);
        const auto dpiY = static_cast<float>(info.resolutionY * MetresPerInch);
        if (flat::GdipBitmapSetResolution(bitmap.get(), dpiX, dpiY) != Gdiplus::Ok) return {};
    }
    if (targetFormat != 0) return {};
    return {TaskResult::Done, std::move(bitmap)};
}

}  // namespace vesk
