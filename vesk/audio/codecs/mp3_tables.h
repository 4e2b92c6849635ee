#pragma once

#include <array>
#include <cstdint>
#include <span>

// The constant tables of MPEG audio Layer III.
namespace vesk::mp3 {

struct HuffmanCode {
    uint16_t code;
    uint8_t length;
};

/// A code for each pair of values below `size`; a value of 15 is followed by `linbits` more bits.
struct PairTable {
    int size;
    int linbits;
    std::span<const HuffmanCode> codes;
};

/// Scale-factor bands as the spectral lines where they begin, the last entry being the end. Short-block edges count
/// the lines of one window.
struct BandEdges {
    std::array<int16_t, 23> longEdges;
    std::array<int16_t, 14> shortEdges;
};

/// Tables 0, 4 and 14 are not used: their size is 0.
extern const std::array<PairTable, 32> PairTables;
extern const std::array<std::span<const HuffmanCode>, 2> QuadTables;
/// 44.1, 48, 32, then 22.05, 24, 16, then 11.025, 12 and 8 kHz.
extern const std::array<BandEdges, 9> Bands;
/// Kilobits per second by index, for MPEG-1 and for the low rates.
extern const std::array<std::array<int16_t, 15>, 2> BitRates;
/// The lift of the upper long bands when the pre-emphasis flag is set.
extern const std::array<uint8_t, 22> Pretab;
/// The bit widths of the two groups of scale factors, by their compression index.
extern const std::array<uint8_t, 16> LongSlen;
extern const std::array<uint8_t, 16> ShortSlen;
/// Scale factors in each of the four parts, at the low rates: by layout, then long, short or mixed blocks.
extern const std::array<std::array<std::array<uint8_t, 4>, 3>, 6> LsfBandsPerPart;
extern const std::array<double, 8> AliasCoefficients;
/// The synthesis window in units of 2^-16, taps 0 to 256; the rest mirror them.
extern const std::array<int32_t, 257> WindowFirstHalf;

}  // namespace vesk::mp3
