#pragma once

#include <cstdint>

namespace vesk {

/// Layout of an image's pixels. Multi-byte words are little-endian.
enum class PixelFormat : int32_t {
    None = -1,
    Bgra32 = 0,      ///< Bytes B, G, R, A; alpha is not premultiplied.
    Bgr24 = 1,       ///< Bytes B, G, R.
    Rgb565 = 2,      ///< One word, blue in the low bits.
    Argb1555 = 3,    ///< One word, blue in the low bits; bit 15 set is opaque.
    Xrgb1555 = 4,    ///< As Argb1555, but bit 15 means nothing.
    Rgba32 = 5,      ///< Bytes R, G, B, A.
    Rgb24 = 6,       ///< Bytes R, G, B.
    Yuy2 = 7,        ///< Bytes Y0, U, Y1, V for each pair of pixels.
    Yuv420 = 8,      ///< Planes Y, U, V in the limited range of BT.601.
    Yuv420Full = 9,  ///< Planes Y, U, V in the range 0..255.
    Nv12 = 10,       ///< A luma plane of an even number of rows, then one plane of U, V pairs.
    Indexed4 = 11,
    Indexed8 = 12,
};

/// True for the thirteen codes that name a layout; None and stray codes from outside name none.
constexpr bool IsDefined(PixelFormat format) {
    return format >= PixelFormat::Bgra32 && format <= PixelFormat::Indexed8;
}

constexpr bool IsRgb(PixelFormat format) {
    return format >= PixelFormat::Bgra32 && format <= PixelFormat::Rgb24;
}

constexpr bool IsYuv(PixelFormat format) {
    return format >= PixelFormat::Yuy2 && format <= PixelFormat::Nv12;
}

/// True for the formats with separate Y, U and V planes; Nv12 is not one of them.
constexpr bool IsPlanar(PixelFormat format) {
    return format == PixelFormat::Yuv420 || format == PixelFormat::Yuv420Full;
}

constexpr bool HasAlpha(PixelFormat format) {
    return format == PixelFormat::Bgra32 || format == PixelFormat::Argb1555 || format == PixelFormat::Rgba32;
}

/// Chroma samples along a side of `lumaCount` pixels.
constexpr int ChromaCount(int lumaCount) {
    return lumaCount / 2 + lumaCount % 2;
}

/// Average bits per pixel over all planes; 0 for Nv12, whose layout its producer chooses, and 16 for a code that
/// names no format.
int PixelFormatBitsPerPixel(PixelFormat format);

/// Whole bytes that hold one pixel; 0 for the formats with several planes.
int BytesPerPixel(PixelFormat format);

/// The default bytes per row of the main plane: a multiple of 4, or the width for the planar formats; 0 for Nv12
/// and for a code that names no format.
int64_t RowStride(PixelFormat format, int width);

/// Bytes in an image of default strides.
uint64_t ImageByteSize(PixelFormat format, int width, int height);

}  // namespace vesk
