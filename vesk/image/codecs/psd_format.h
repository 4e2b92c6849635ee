/*
 * Describes the fixed start of a Photoshop file once for both directions: the decoder fills the
 * fields through `ForEachField`, and the writer sends them out in the same order.
 */
#pragma once

#include <cstdint>

namespace vesk::psd {

inline constexpr uint32_t Signature = 0x38425053;  // "8BPS"
inline constexpr uint16_t Version = 1;

enum class ColourMode : uint16_t { Greyscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4 };
enum class Compression : uint16_t { Raw = 0, PackBits = 1 };

// The defaults describe what `PsdDocument` writes, four 8-bit RGB channels with alpha, so it sets
// only the sides.
struct Header {
    uint32_t signature = Signature;
    uint16_t version = Version;
    uint16_t reservedHigh = 0;
    uint32_t reservedLow = 0;
    uint16_t channels = 4;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 8;  ///< Bits per channel.
    ColourMode mode = ColourMode::Rgb;

    /// In the order of the file, where they are big-endian.
    void ForEachField(auto visit) {
        // The comma fold visits from left to right, so the argument list below fixes the file
        // layout.
        const auto each = [&](auto&... fields) { (visit(fields), ...); };
        each(signature, version, reservedHigh, reservedLow, channels, height, width, depth, mode);
    }
};

}  // namespace vesk::psd
