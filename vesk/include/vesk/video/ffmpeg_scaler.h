#pragma once

#include "vesk/image/image_scaling.h"
#include "vesk/image/raster_image.h"

// Scaling YUV pictures with FFmpeg's scaler, for the image library's resizing of planar images.

namespace vesk {

/// The scaler's filter flags.
enum class SwscaleFilter : int { Bilinear = 2, Bicubic = 4 };

/// Scales the source into a valid destination of its YUV format; false when the formats differ, a picture lacks one
/// of its Y, U and V planes, or the library gives no scaler.
[[nodiscard]] bool ScaleWithSwscale(const RasterImage& source, RasterImage& destination, SwscaleFilter filter);

/// What the image library takes for its planar resizing: the scaler's bilinear or bicubic filter.
PlanarScaler FfmpegPlanarScaler();

}  // namespace vesk
