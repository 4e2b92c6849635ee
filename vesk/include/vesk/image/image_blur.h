#pragma once

#include <vector>

#include "vesk/image/raster_image.h"

namespace vesk {

/// Nested box filters whose sum approximates a Gaussian.
struct BlurKernel {
    struct Box {
        int radius = 0;
        int weight = 0;  ///< The box's share of the result; the shares add up to 65,535 at most.

        int Length() const { return 2 * radius + 1; }
        int WeightPerPixel() const { return weight / Length(); }
    };

    /// A negative amount softens and a positive one sharpens; its size is the reach in pixels.
    explicit BlurKernel(double filterAmount);

    double amount;
    std::vector<Box> boxes;  ///< By increasing radius.
};

/// Filters a Bgr24 image into a destination described with the same format and size, which may be the source itself.
[[nodiscard]] TaskResult SoftenSharpenImage(const BlurKernel& kernel, TaskContext& task, RasterImage& destination,
                                            const RasterImage& source);

}  // namespace vesk
