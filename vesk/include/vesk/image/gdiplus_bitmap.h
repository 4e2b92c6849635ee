#pragma once

#include <memory>

#include "vesk/core/task_context.h"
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

/// As ShareWithGdiPlus, but carrying the image's resolution and taking only Bgra32, Bgr24, Rgb565 and Argb1555: a
/// bitmap for saving.
GdiPlusBitmap WrapAsGdiPlusBitmap(const RasterImage& image);

struct WrappedBitmap {
    TaskResult result = TaskResult::Failed;
    GdiPlusBitmap bitmap;  ///< Null unless the result is Done.
};

/// As above, telling a cancelled task from a failure. Nothing is converted here: a `targetFormat` (a GDI+ pixel
/// format) other than 0 fails.
WrappedBitmap WrapAsGdiPlusBitmap(const RasterImage& image, TaskContext& task, int targetFormat = 0);

}  // namespace vesk
