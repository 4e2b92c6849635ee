#pragma once

#include <array>
#include <cstdint>

#include "mp3_tables.h"

// The second half of decoding a Layer III frame: from the requantised lines of a granule to samples, through the
// inverse transforms of the subbands and the polyphase filter bank.
namespace vesk::mp3 {

/// Spectral lines of one granule and channel.
constexpr int Lines = 576;
constexpr int Subbands = 32;
/// Subband samples of one granule, per subband: one transform's worth.
constexpr int SlotsPerGranule = 18;

/// Block types, which choose the window of the long transform; short blocks take three short transforms instead.
constexpr int LongBlock = 0;
constexpr int StartBlock = 1;
constexpr int ShortBlocks = 2;
constexpr int StopBlock = 3;

/// How a granule of one channel is cut into blocks. In a mixed granule of short blocks the two lowest subbands are
/// long blocks.
struct GranuleBlocks {
    int blockType = LongBlock;
    bool mixed = false;
};

/// Subband samples of one granule, slot by slot.
using SubbandSlots = std::array<std::array<float, Subbands>, SlotsPerGranule>;
/// The last 16 vectors of one channel's filter bank.
using SynthesisVectors = std::array<std::array<float, 64>, 16>;

/// The code that the transforms and the filter bank run. The vector code works on four floats at a time and converts
/// its sums with SSE2; the plain code does the same sums in the same order, so both give the same samples.
enum class MathCode { Plain, Vector };

/// The vector code where the processor offers SSE2, else the plain code.
MathCode ChosenMathCode();

/// Makes the tables that every decoder shares, once, so that the first frame does not wait for them.
void PrepareSynthesisTables();

/// From requantised lines to subband samples: reordering of short blocks, alias reduction, the inverse transforms
/// with their overlap, and the inversion of every other sample of odd subbands, which undoes the filter bank's
/// frequency folding. `xr` is changed; `overlap` holds the second half of each subband's last transform, 18 values a
/// subband, and takes this granule's.
void TransformToSubbands(const GranuleBlocks& blocks, const BandEdges& bands, float* xr, int nonZero, float* overlap,
                         SubbandSlots& slots, MathCode code = ChosenMathCode());

/// The polyphase filter bank: each slot of 32 subband samples gives 32 output samples, at `stride` apart, at
/// Mp3FrameDecoder::OutputBits to full scale. `vectors` and `newest` are the channel's history, newest at `newest`.
void Synthesise(const SubbandSlots& slots, SynthesisVectors& vectors, int& newest, int32_t* out, int stride,
                MathCode code = ChosenMathCode());

}  // namespace vesk::mp3
