#pragma once

#include "vesk/image/crop_rotate.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// Scales a frame's picture into a valid image of the same format, with the scaler that suits the format.
[[nodiscard]] bool ScaleFramePicture(const RasterImage& image, RasterImage& result);

/// Cuts a frame's picture with the crop that suits the format: planar pictures keep their black, Rgb24 is cut as the
/// 3-byte pixels it is, and every other format goes to the RGB crop.
[[nodiscard]] bool CropFramePicture(const RasterImage& image, const CropRotateRequest& request, RasterImage& result);

}  // namespace vesk
