#pragma once

#include <vector>

#include "vesk/image/raster_image.h"

namespace vesk {

struct IndexedImage {
    RasterImage indices;  ///< Indexed8; empty on failure.
    std::vector<Color> palette;
};

/// Keeps the colours of an RGB image that has at most `maxColours` (2 to 256), pixels that are not opaque laid over the
/// background. Any other gets the nearest of the largest fixed palette that fits: a colour cube and finer greys for the
/// edges of black print (256), the sixteen colours of the system palette, or black and white.
IndexedImage ReduceToPalette(const RasterImage& image, Color background, size_t maxColours = 256);

}  // namespace vesk
