#pragma once

#include <span>

#include "vesk/image/raster_image.h"

namespace vesk {

struct YuvSample {
    uint8_t y;
    uint8_t u;
    uint8_t v;
};

constexpr int ClampTableOffset = 1024;
constexpr int ClampTableSize = ClampTableOffset + 256 + ClampTableOffset;

/// Builds the clamp table once; without a lock, as concurrent first builds write the same bytes.
void InitClampTable();
/// 1,024 zeros, the bytes 0..255, then 1,024 bytes of 255: entry x + ClampTableOffset is x clamped to 0..255 for x
/// from -1024 to 1279. Built on first use.
std::span<const uint8_t, ClampTableSize> ClampTable();

// One chroma byte from the channel sums R, G, B of 2^shift pixels (shift 0, 1 or 2), of either range.

uint8_t ChromaCbLimited(int r, int g, int b, int shift);
uint8_t ChromaCrLimited(int r, int g, int b, int shift);
uint8_t ChromaCbFull(int r, int g, int b, int shift);
uint8_t ChromaCrFull(int r, int g, int b, int shift);

/// The colour in the range of a YUV format.
YuvSample ToYuv(Color colour, PixelFormat format);

/// Both images are valid and of one size; the YUV side is Yuy2 or planar. Each chroma sample is the average of the
/// pixels it serves: a 2 x 2 block (a pair for Yuy2), a pair at an odd edge, one pixel at the last corner.
void ConvertRgbToYuv(RasterImage& target, const RasterImage& source);
/// Between valid images. Yuy2 only into an RGB target of its size. Planar YUV into Bgra32 (5-bit coefficients) at
/// least as large, where the picture is centred and the pixels around it are kept; into Bgr24, Rgb565, Argb1555 and
/// Xrgb1555 (10-bit coefficients) the source's own width and height are converted from the top left corner, into a
/// target at least as large. False for any other pair, with nothing written.
[[nodiscard]] bool ConvertYuvToRgb(RasterImage& target, const RasterImage& source);

/// Between two different YUV formats; false when the pair has no direct conversion. The two ranges of planar YUV
/// convert plane by plane over the rows and samples both images have; Yuy2 and Yuv420 only at one size; Nv12 becomes
/// Yuv420 of its own size with rows of whole 16-byte blocks.
[[nodiscard]] bool ConvertYuvToYuv(RasterImage& target, const RasterImage& source);

}  // namespace vesk
