#pragma once

#include <windows.h>

#include <memory>
#include <span>

#include "vesk/core/color.h"
#include "vesk/image/raster_image.h"

namespace vesk {

enum class PixelLayout { Bgr, StraightBgra, PremultipliedBgra };

/// Rows of pixels in memory, addressed in the coordinates of the drawing.
struct PixelRows {
    PixelLayout layout = PixelLayout::Bgr;
    uint8_t* bits = nullptr;
    ptrdiff_t stride = 0;  ///< Negative for a bottom-up bitmap.
    POINT origin{};        ///< The pixel at `bits`.

    /// Lays colours over the pixels from (x, y) on. There is one colour for all, or one for each coverage value.
    void Blend(int x, int y, std::span<const uint8_t> coverage, std::span<const Color> colors) const;
    /// Replaces the pixels that are mostly covered.
    void Store(int x, int y, std::span<const uint8_t> coverage, Color color) const;
    /// Replaces all pixels of an area that is not empty.
    void Fill(const RECT& area, Color color) const;

private:
    int PixelSize() const { return layout == PixelLayout::Bgr ? 3 : 4; }
    uint8_t* At(int x, int y) const { return bits + (y - origin.y) * stride + ptrdiff_t{x - origin.x} * PixelSize(); }
};

/// Where the coverage renderer's pixels go.
class PixelTarget {
public:
    explicit PixelTarget(const RECT& bounds) : bounds_(bounds) {}
    virtual ~PixelTarget() = default;

    const RECT& Bounds() const { return bounds_; }
    /// The pixels of an area inside the bounds; null when they cannot be had. Commit the area when it is drawn.
    virtual const PixelRows* Open(const RECT& area) = 0;
    virtual void Commit(const RECT& /*area*/) {}

private:
    RECT bounds_;
};

// Null for printers, metafiles, scaled device contexts, and images other than Bgra32 and Bgr24.
std::unique_ptr<PixelTarget> NewPixelTarget(HDC dc);
std::unique_ptr<PixelTarget> NewPixelTarget(RasterImage& image);

/// The product of two fractions of 255, rounded.
constexpr uint8_t MultiplyChannels(unsigned a, unsigned b) {
    const unsigned product = a * b + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

constexpr Color Premultiplied(Color color) {
    return {MultiplyChannels(color.red, color.alpha), MultiplyChannels(color.green, color.alpha),
            MultiplyChannels(color.blue, color.alpha), color.alpha};
}

constexpr Color Unpremultiplied(Color color) {
    if (color.alpha == 0 || color.IsOpaque()) {
        return color;
    }
    const auto straight = [&](int value) {
        return static_cast<uint8_t>(std::min((value * 255 + color.alpha / 2) / color.alpha, 255));
    };
    return {straight(color.red), straight(color.green), straight(color.blue), color.alpha};
}

}  // namespace vesk
