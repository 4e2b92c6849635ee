#pragma once

#include <optional>

#include "vesk/image/raster_image.h"

namespace vesk {

/// A Bgra32 copy whose alpha is scaled by `opacity`, which is clamped to 0..255.
RasterImage MakeTranslucentCopy(const RasterImage& source, int opacity);

/// Makes the image opaque by blending it onto black.
[[nodiscard]] TaskResult FlattenAlpha(RasterImage& image);

/// A Bgr24 copy blended onto `background`; without one, alpha is dropped. Empty on failure.
RasterImage FlattenToBgr24(const RasterImage& source, std::optional<Color> background);

/// Turns the pixels of an RGB image grey.
[[nodiscard]] TaskResult MakeGreyscale(RasterImage& image);

enum class FlipMode { None = 0, Mirror = 1, UpsideDown = 2, Both = 3 };

/// Flips an RGB, Yuy2 or planar image in place.
[[nodiscard]] TaskResult FlipImage(RasterImage& image, FlipMode mode);

}  // namespace vesk
