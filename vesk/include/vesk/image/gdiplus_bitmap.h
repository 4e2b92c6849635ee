#pragma once

#include <memory>

#include "vesk/image/raster_image.h"

namespace Gdiplus {
class GpBitmap;
}

namespace vesk {

struct GdiPlusBitmapDeleter {
    void operator()(Gdiplus::GpBitmap* bitmap) const;
};

/// A bitmap of the GDI+ flat API.
using GdiPlusBitmap = std::unique_ptr<Gdiplus::GpBitmap, GdiPlusBitmapDeleter>;

/// The Gdiplus::PixelFormat of the same layout; 0 when there is none.
int GdiPlusPixelFormatOf(PixelFormat format);

/// A bitmap over the image's own pixels, which must outlive it; drawing on the bitmap changes them. It has the
/// default resolution. Null for an invalid image and for a format that GDI+ lacks.
GdiPlusBitmap ShareWithGdiPlus(const RasterImage& image);

/// As ShareWithGdiPlus, but carrying the image's resolution and refusing the indexed formats: a bitmap for saving.
GdiPlusBitmap WrapAsGdiPlusBitmap(const RasterImage& image);

}  // namespace vesk
