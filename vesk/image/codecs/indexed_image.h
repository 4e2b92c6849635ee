#pragma once

#include <vector>

#include "vesk/image/raster_image.h"

namespace vesk {

struct IndexedImage {
    RasterImage indices;  ///< Indexed8; empty on failure.
    std::vector<Color> palette;
};

/// Keeps the colours of an RGB image that has at most 256, pixels that are not opaque laid over the background. Any
/// other gets the nearest of a fixed palette: a colour cube, and finer greys for the edges of black print.
IndexedImage ReduceToPalette(const RasterImage& image, Color background);

}  // namespace vesk
