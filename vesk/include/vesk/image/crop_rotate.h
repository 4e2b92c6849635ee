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
};

/// The request for the rectangle between two opposite corners.
CropRotateRequest MakeCropRequest(int x0, int y0, int x1, int y1, QuarterTurn angle = QuarterTurn::None);
/// Moves the rectangle of a request to lie between two opposite corners; the angle stays.
void SetCropRect(CropRotateRequest& request, int x0, int y0, int x1, int y1);

/// Copies the rectangle of an RGB or planar image into a destination described with the source's format and the
/// rectangle's size. What lies outside the source becomes zero bytes (RGB) or black (planar).
[[nodiscard]] TaskResult CropRotateImage(const RasterImage& source, const CropRotateRequest& request,
                                         RasterImage& destination);

}  // namespace vesk
