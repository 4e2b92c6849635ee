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

/// Which formats `CropRotateImage` takes: the six RGB formats from Bgra32 to Rgba32, or those without Xrgb1555.
enum class CropFormats { All, WithoutXrgb1555 };

/// The request for the rectangle between two opposite corners.
CropRotateRequest MakeCropRequest(int x0, int y0, int x1, int y1, QuarterTurn angle = QuarterTurn::None);
/// The same, with the fills of a picture in video's YUV range: Y 16, U and V 128.
CropRotateRequest MakePlanarCropRequest(int x0, int y0, int x1, int y1);
/// Moves the rectangle of a request to lie between two opposite corners; the angle and the fills stay.
void SetCropRect(CropRotateRequest& request, int x0, int y0, int x1, int y1);

// Each crop copies the rectangle into a destination described with the source's format and the rectangle's size, and
// gives it pixels when it has none. Images that are not valid, a destination of another format or size, and formats
// the crop does not take fail and leave the destination as it was.

/// Bgra32, Bgr24, Rgb565, Argb1555, Xrgb1555 and Rgba32; what lies outside the source becomes zero bytes.
[[nodiscard]] TaskResult CropRotateImage(const RasterImage& source, const CropRotateRequest& request,
                                         RasterImage& destination, CropFormats formats = CropFormats::All);

/// Any format of whole pixels that are `bytesPerPixel` (1 to 4) bytes each, with zero bytes outside the source.
[[nodiscard]] TaskResult CropRotatePacked(const RasterImage& source, const CropRotateRequest& request,
                                          RasterImage& destination, int bytesPerPixel);

/// Yuv420 and Yuv420Full, with the black of the format's range outside the source: Y 16 or 0, U and V 128.
[[nodiscard]] TaskResult CropRotatePlanar(const RasterImage& source, const CropRotateRequest& request,
                                          RasterImage& destination);

}  // namespace vesk
