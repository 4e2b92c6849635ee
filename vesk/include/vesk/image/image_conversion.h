#pragma once

#include "vesk/image/raster_image.h"

namespace vesk {

/// Fills `target`, which is described with its format and the source's size, with the source's pixels. All RGB and
/// YUV formats convert into each other, except that Nv12 only becomes Yuv420 and nothing becomes Nv12. A target of
/// another size is refused, after it has been given its pixels.
[[nodiscard]] bool ConvertImage(RasterImage& target, const RasterImage& source);

/// A copy in another format with the same resolution; empty when there is no such conversion.
RasterImage ConvertedImage(const RasterImage& source, PixelFormat format);

/// Copies the top-left `width` x `height` pixels, as far as both RGB images reach, converting their format; an
/// Xrgb1555 word converted here gets its spare bit set. The task is asked before anything is copied and, while a
/// format is converted, after the first row and then about every tenth of a second.
[[nodiscard]] TaskResult CopyImageArea(const RasterImage& source, TaskContext& task, RasterImage& destination,
                                       int width, int height);
[[nodiscard]] TaskResult CopyImageAreaQuiet(const RasterImage& source, RasterImage& destination, int width, int height);

}  // namespace vesk
