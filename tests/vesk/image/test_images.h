#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/image/raster_image.h"

namespace vesk {

using Argbs = std::vector<uint32_t>;

/// Every pixel as 0xAARRGGBB, row by row; none for an image that is not valid.
inline Argbs PixelsOf(const RasterImage& image) {
    Argbs pixels;
    for (int y = 0; image.IsValid() && y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) pixels.push_back(image.Pixel(x, y).Argb());
    }
    return pixels;
}

/// An image whose buffer starts with these bytes.
inline RasterImage ImageOfBytes(PixelFormat format, int width, int height, const ByteBuffer& bytes) {
    RasterImage image(format, width, height);
    std::ranges::copy(bytes, image.WritableBits());
    return image;
}

inline ByteBuffer FirstBytes(const RasterImage& image, size_t count) {
    return {image.Bits(), image.Bits() + count};
}

/// No two pixels of a small image are alike, and alpha varies where the format has it.
inline RasterImage PatternImage(PixelFormat format, int width, int height) {
    RasterImage image(format, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetPixel(x, y, Color::FromArgb(0xFF102030 + 0xF3251307 * x + 0xE90B2F43 * y));
        }
    }
    return image;
}

}  // namespace vesk
