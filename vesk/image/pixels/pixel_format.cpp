/*
 * Gives the bits and bytes per pixel of each format and derives row and image sizes from them. The
 * table is indexed by the enum's value, so its entries must stay in the order of PixelFormat.
 */
#include "vesk/image/pixel_format.h"

#include <array>

namespace vesk {
namespace {

struct FormatSizes {
    int bits;
    int bytes;
};

FormatSizes SizesOf(PixelFormat format) {
    static constexpr auto Sizes = std::to_array<FormatSizes>({
        {32, 4},  // Bgra32
        {24, 3},  // Bgr24
        {16, 2},  // Rgb565
        {16, 2},  // Argb1555
        {16, 2},  // Xrgb1555
        {32, 4},  // Rgba32
        {24, 3},  // Rgb24
        {16, 2},  // Yuy2
        {12, 0},  // Yuv420
        {12, 0},  // Yuv420Full
        {0, 0},   // Nv12
        {4, 1},   // Indexed4
        {8, 1},   // Indexed8
    });
    const auto index = static_cast<size_t>(format);
    // A negative value turns into a huge index in the cast, so one comparison catches both ends.
    return index < Sizes.size() ? Sizes[index] : FormatSizes{16, 0};
}

}  // namespace

int PixelFormatBitsPerPixel(PixelFormat format) {
    return SizesOf(format).bits;
}

int BytesPerPixel(PixelFormat format) {
    return SizesOf(format).bytes;
}

int64_t RowStride(PixelFormat format, int width) {
    if (!IsDefined(format)) return 0;
    if (IsPlanar(format)) return width;
    // Rounds rows up to whole DWORDs, in 64 bits so that wide rows cannot overflow: five Bgr24
    // pixels are 120 bits, thus 4 DWORDs or 16 bytes.
    return (int64_t{PixelFormatBitsPerPixel(format)} * width + 31) / 32 * 4;
}

uint64_t ImageByteSize(PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t chroma = IsPlanar(format) ? uint64_t{2} * ChromaCount(width) * ChromaCount(height) : 0;
    return static_cast<uint64_t>(RowStride(format, width)) * height + chroma;
}

}  // namespace vesk
