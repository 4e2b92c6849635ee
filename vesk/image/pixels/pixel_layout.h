#pragma once

#include <cstdint>
#include <span>

#include "vesk/core/color.h"
#include "vesk/image/pixel_format.h"

namespace vesk {

/// The low eight bits.
constexpr uint8_t LowByte(int value) {
    return static_cast<uint8_t>(value);
}

constexpr Color Grey(uint8_t level, uint8_t alpha = Color::Opaque) {
    return {level, level, level, alpha};
}

/// `value` x `factor` / 255, without a division.
constexpr uint8_t MultiplyChannel(int value, int factor) {
    return LowByte((value * factor * 257 + 255) >> 16);
}

/// The opaque colour that `above` makes on `below`.
constexpr Color BlendOnto(Color above, Color below) {
    const auto mix = [&](int top, int bottom) { return LowByte(bottom + MultiplyChannel(top - bottom, above.alpha)); };
    return {mix(above.red, below.red), mix(above.green, below.green), mix(above.blue, below.blue)};
}

/// How a channel of 5 or 6 bits becomes one of 8.
enum class Widening { RepeatBits, Round };

/// What becomes of the spare top bit of an Xrgb1555 word that is written: conversions keep what the word held, while
/// pixels written one by one (rows, fills, walks) take it from alpha as Argb1555 does.
enum class SpareBit { Keep, FromAlpha };

/// A pixel of one byte per channel, with green second and any alpha last.
template <int Bytes, int RedAt>
struct ByteLayout {
    static constexpr int Size = Bytes;

    template <Widening = Widening::RepeatBits>
    static Color Read(const uint8_t* pixel) {
        return {pixel[RedAt], pixel[1], pixel[2 - RedAt], Size == 4 ? pixel[Size - 1] : Color::Opaque};
    }

    template <SpareBit = SpareBit::Keep>
    static void Write(uint8_t* pixel, Color colour) {
        pixel[RedAt] = colour.red;
        pixel[1] = colour.green;
        pixel[2 - RedAt] = colour.blue;
        if constexpr (Size == 4) pixel[3] = colour.alpha;
    }
};

/// A pixel of one word: five bits of blue, then green, then five bits of red. A top bit that is left over and is not
/// alpha is written as `SpareBit` says.
template <int GreenBits, bool WithAlpha>
struct WordLayout {
    static constexpr int Size = 2;

    template <Widening Rule = Widening::RepeatBits>
    static Color Read(const uint8_t* pixel) {
        const int word = pixel[0] | pixel[1] << 8;
        return {Widen<5, Rule>(word >> RedShift), Widen<GreenBits, Rule>(word >> 5), Widen<5, Rule>(word),
                !WithAlpha || (word & TopBit) ? Color::Opaque : uint8_t{0}};
    }

    template <SpareBit Spare = SpareBit::Keep>
    static void Write(uint8_t* pixel, Color colour) {
        int word = (colour.red >> 3) << RedShift | (colour.green >> (8 - GreenBits)) << 5 | colour.blue >> 3;
        const bool fromAlpha = WithAlpha || Spare == SpareBit::FromAlpha;
        if constexpr (GreenBits == 5) word |= ((fromAlpha ? colour.alpha : pixel[1]) << 8) & TopBit;
        pixel[0] = LowByte(word);
        pixel[1] = LowByte(word >> 8);
    }

private:
    static constexpr int RedShift = 5 + GreenBits;
    static constexpr int TopBit = 0x8000;

    template <int Bits, Widening Rule>
    static uint8_t Widen(int field) {
        constexpr int maximum = (1 << Bits) - 1;
        const int value = field & maximum;
        if constexpr (Rule == Widening::Round) return LowByte((value * 255 + maximum / 2) / maximum);
        return LowByte(value << (8 - Bits) | value >> (2 * Bits - 8));
    }
};

using Bgra32Layout = ByteLayout<4, 2>;
using Bgr24Layout = ByteLayout<3, 2>;
using Rgb565Layout = WordLayout<6, false>;
using Argb1555Layout = WordLayout<5, true>;
using Xrgb1555Layout = WordLayout<5, false>;

/// Calls `visit` with the layout of an RGB format, so that its loops are compiled for each. False for other formats.
template <class Visitor>
bool VisitRgbLayout(PixelFormat format, Visitor visit) {
    switch (format) {
        // clang-format off
        case PixelFormat::Bgra32:   visit(Bgra32Layout{});        return true;
        case PixelFormat::Bgr24:    visit(Bgr24Layout{});         return true;
        case PixelFormat::Rgb565:   visit(Rgb565Layout{});        return true;
        case PixelFormat::Argb1555: visit(Argb1555Layout{});    return true;
        case PixelFormat::Xrgb1555: visit(Xrgb1555Layout{});      return true;
        case PixelFormat::Rgba32:   visit(ByteLayout<4, 0>{});    return true;
        case PixelFormat::Rgb24:    visit(ByteLayout<3, 0>{});    return true;
        default:                                                  return false;
            // clang-format on
    }
}

/// Reads consecutive pixels of an RGB format.
template <Widening Rule = Widening::RepeatBits>
bool UnpackPixels(PixelFormat format, const uint8_t* bytes, std::span<Color> pixels) {
    return VisitRgbLayout(format, [=]<class Layout>(Layout) {
        const uint8_t* from = bytes;
        for (Color& pixel : pixels) {
            pixel = Layout::template Read<Rule>(from);
            from += Layout::Size;
        }
    });
}

/// Writes consecutive pixels of an RGB format.
template <SpareBit Spare = SpareBit::Keep>
bool PackPixels(PixelFormat format, std::span<const Color> pixels, uint8_t* bytes) {
    return VisitRgbLayout(format, [=]<class Layout>(Layout) {
        uint8_t* to = bytes;
        for (const Color pixel : pixels) {
            Layout::template Write<Spare>(to, pixel);
            to += Layout::Size;
        }
    });
}

}  // namespace vesk
