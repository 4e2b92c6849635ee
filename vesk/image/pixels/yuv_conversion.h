#pragma once

#include "vesk/image/raster_image.h"

namespace vesk {

struct YuvSample {
    uint8_t y;
    uint8_t u;
    uint8_t v;
};

/// The colour in the range of a YUV format.
YuvSample ToYuv(Color colour, PixelFormat format);

// Both images are valid and of one size; the YUV side is Yuy2 or planar.

void ConvertRgbToYuv(RasterImage& target, const RasterImage& source);
/// Also into a larger target, where the picture is centred and the pixels around it are kept.
void ConvertYuvToRgb(RasterImage& target, const RasterImage& source);

/// Between two different YUV formats; false when the pair has no direct conversion.
bool ConvertYuvToYuv(RasterImage& target, const RasterImage& source);

}  // namespace vesk
