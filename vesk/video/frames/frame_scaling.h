#pragma once

#include "vesk/image/raster_image.h"

namespace vesk {

/// Scales a frame's picture into a valid image of the same format, with the scaler that suits the format.
[[nodiscard]] bool ScaleFramePicture(const RasterImage& image, RasterImage& result);

}  // namespace vesk
