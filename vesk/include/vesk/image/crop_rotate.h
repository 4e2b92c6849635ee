#pragma once

#include "vesk/image/raster_image.h"

namespace vesk {

/// Clockwise, in degrees.
enum class QuarterTurn { None = 0, Right = 90, Half = 180, Left = 270 };

/// A rectangle in the coordinates of the turned source, which it may overhang on any side.
struct CropRotateRequest {
    QuarterTurn angle = QuarterTurn::None;
    int left = 0;
    int top = 0;
    int right = 0;  ///< Exclusive, as is `bottom`.
    int bottom = 0;
    /// Samples for what lies outside a planar source. The planar crop always fills with its format's black, so these
    /// only tell what a request was made for.
    int fillY = 0;
    int fillU = 0;
    int fillV = 0;
};

/// Which formats a crop takes: every RGB and planar one, or those without Xrgb1555.
enum class CropFormats { All, WithoutXrgb1555 };

/// The request for the rectangle between two opposite corners.
CropRotateRequest MakeCropRequest(int x0, int y0, int x1, int y1, QuarterTurn angle = QuarterTurn::None);
/// The same, with the fills of a picture in video's YUV range: Y 16, U and V 128.
CropRotateRequest MakePlanarCropRequest(int x0, int y0, int x1, int y1);
/// Moves the rectangle of a request to lie between two opposite corners; the angle stays.
void SetCropRect(CropRotateRequest& request, int x0, int y0, int x1, int y1);

/// Copies the rectangle of an RGB or planar image into a destination described with the source's format and the
/// rectangle's size. What lies outside the source becomes zero bytes (RGB) or black (planar).
[[nodiscard]] TaskResult CropRotateImage(const RasterImage& source, const CropRotateRequest& request,
                                         RasterImage& destination, CropFormats formats = CropFormats::All);

}  // namespace vesk
