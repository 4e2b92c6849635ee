/*
 * Converts a colour between separate channels and packed ARGB, RGB and GDI integers; the GDI
 * conversions reuse the RGB ones with red and blue exchanged.
 */
#pragma once

#include <cstdint>

namespace vesk {

/// An sRGB colour with straight alpha; opaque black at first.
struct Color {
    static constexpr uint8_t Opaque = 255;

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = Opaque;

    /// From 0xAARRGGBB.
    static constexpr Color FromArgb(uint32_t argb) {
        return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                static_cast<uint8_t>(argb >> 24)};
    }
    /// From 0xRRGGBB.
    static constexpr Color FromRgb(uint32_t rgb) { return FromArgb(rgb).WithAlpha(Opaque); }
    /// From GDI's 0x00BBGGRR.
    static constexpr Color FromColorRef(uint32_t colorRef) {
        // Here red and blue are still exchanged: 0x00332211 reads as red 0x33, and the next line
        // makes that blue.
        const Color swapped = FromRgb(colorRef);
        return {swapped.blue, swapped.green, swapped.red};
    }

    constexpr uint32_t Rgb() const { return uint32_t{red} << 16 | uint32_t{green} << 8 | blue; }
    // Alpha is widened before the shift, as 128 or more would reach an int's sign bit.
    constexpr uint32_t Argb() const { return uint32_t{alpha} << 24 | Rgb(); }
    constexpr uint32_t ColorRef() const { return Color{blue, green, red}.Rgb(); }
    constexpr bool IsOpaque() const { return alpha == Opaque; }
    [[nodiscard]] constexpr Color WithAlpha(uint8_t newAlpha) const { return {red, green, blue, newAlpha}; }

    // Alpha counts too, so fully transparent colours with different channels are unequal.
    bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color Black{0, 0, 0};
inline constexpr Color White{255, 255, 255};
inline constexpr Color Transparent{0, 0, 0, 0};
}  // namespace colors

}  // namespace vesk
