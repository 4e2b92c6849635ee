#pragma once

#include <functional>

#include "vesk/image/raster_image.h"

namespace vesk {

enum class ResizeMethod { Nearest = 0, Smooth = 1 };

/// A copy of `source` in another size, with its format, resolution and pixel shape; empty when a side is below 1, and
/// for a nearest-neighbour resize of a video picture. Where the method draws nothing (a smooth resize of Yuy2 or of an
/// indexed picture, or one that GDI+ fails) the new image is left as it was made.
RasterImage ResizeImage(const RasterImage& source, int width, int height, ResizeMethod method);

/// Scale the source into a destination that is described with the size wanted and, but for the smooth resize of an
/// RGB source, with the source's format. The smooth resize draws an RGB source into an RGB destination of any format.
[[nodiscard]] TaskResult ResizeImageNearest(RasterImage& destination, const RasterImage& source);
[[nodiscard]] bool ResizeImageFast(RasterImage& destination, const RasterImage& source);    ///< Bilinear.
[[nodiscard]] bool ResizeImageSmooth(RasterImage& destination, const RasterImage& source);  ///< Bicubic.

enum class ScaleFilter { Bilinear, Bicubic };

/// Scales between two valid images of one planar format.
using PlanarScaler = std::function<bool(RasterImage& destination, const RasterImage& source, ScaleFilter filter)>;

/// Supplies the scaler that ResizeImageFast and ResizeImageSmooth use for planar images; they fail without one.
void SetPlanarScaler(PlanarScaler scaler);

/// An area in source pixels.
struct SourceRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

/// Maps a region of an RGB image, clipped at its right and bottom, onto a valid destination of the same format.
[[nodiscard]] TaskResult ScaleRegionNearest(const RasterImage& source, SourceRegion region, RasterImage& destination,
                                            TaskContext& task);

// The integer scalers for video frames. Both images are valid and of one format.

/// For RGB images of at least 2 x 2 pixels.
[[nodiscard]] TaskResult ScaleImageSmooth(const RasterImage& source, RasterImage& destination);
/// For 4-byte pixels, with a finer horizontal phase and 7-bit precision between rows.
[[nodiscard]] TaskResult ScaleImageSmooth32(const RasterImage& source, RasterImage& destination);
/// For Yuv420 and Yuv420Full.
[[nodiscard]] TaskResult ScaleImagePlanar(const RasterImage& source, RasterImage& destination);

}  // namespace vesk
