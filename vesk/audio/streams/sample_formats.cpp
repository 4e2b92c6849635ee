/*
 * Turns raw sample bytes into floats, and floats back into 16-bit and unsigned 8-bit PCM.
 * DecodeSamples() looks the encoding up in a table of codecs and calls the decoder found there
 * once per sample; wider formats gather their bytes through Assemble(). No state is kept between
 * calls. Targets are bare pointers, so the caller must provide room for every sample.
 */
#include "vesk/audio/sample_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "vesk/audio/sound_stream.h"

namespace vesk {
namespace {

using enum std::endian;

// Dividing by the largest positive code makes that code exactly 1, so the lowest code falls just
// below -1: -128 / 127 is about -1.008.
constexpr float Largest8 = 127.0F;
constexpr float Largest16 = 32'767.0F;
constexpr double Largest32 = 2'147'483'647.0;
constexpr float LargestG711 = 32'256.0F;
/// What a G.711 reader declares as its peak: -12 dB.
constexpr float G711Scale = 0.25118864F;

// The most significant byte is shifted in first for either order, so the machine's own byte order
// and alignment do not matter: bytes 34 12 read as little give 0x1234.
template <typename Word, int Size, std::endian Order>
Word Assemble(const uint8_t* bytes) {
    Word word = 0;
    for (int index = 0; index < Size; ++index) word = word << 8 | bytes[Order == big ? index : Size - 1 - index];
    return word;
}

float DecodeUnsigned8(const uint8_t* bytes) {
    return static_cast<float>(*bytes - 128) / Largest8;
}

float DecodeSigned8(const uint8_t* bytes) {
    return static_cast<int8_t>(*bytes) / Largest8;
}

template <std::endian Order>
float DecodeSigned16(const uint8_t* bytes) {
    return static_cast<int16_t>(Assemble<uint32_t, 2, Order>(bytes)) / Largest16;
}

template <int Size, std::endian Order>
float DecodeWide(const uint8_t* bytes) {
    // Moves a 24-bit sample's sign bit to bit 31, so the cast to int32_t gives the right sign:
    // 0x800000 becomes 0x80000000.
    const uint32_t word = Assemble<uint32_t, Size, Order>(bytes) << (32 - 8 * Size);
    return static_cast<float>(static_cast<int32_t>(word) / Largest32);
}

template <typename Real, typename Word, std::endian Order>
float DecodeReal(const uint8_t* bytes) {
    return static_cast<float>(std::bit_cast<Real>(Assemble<Word, sizeof(Word), Order>(bytes)));
}

float DecodeMuLaw(const uint8_t* bytes) {
    return ExpandMuLaw(*bytes);
}

float DecodeALaw(const uint8_t* bytes) {
    return ExpandALaw(*bytes);
}

struct Codec {
    int size;
    float scale;
    float (*decode)(const uint8_t*);
};

/// In the order of SampleEncoding.
constexpr std::array<Codec, 13> Codecs = {{
    {1, FullScale, DecodeUnsigned8},
    {1, FullScale, DecodeSigned8},
    {2, FullScale, DecodeSigned16<little>},
    {2, FullScale, DecodeSigned16<big>},
    {3, FullScale, DecodeWide<3, little>},
    {3, FullScale, DecodeWide<3, big>},
    {4, FullScale, DecodeWide<4, little>},
    {4, FullScale, DecodeWide<4, big>},
    {4, UnknownScale, DecodeReal<float, uint32_t, little>},
    {4, UnknownScale, DecodeReal<float, uint32_t, big>},
    {8, UnknownScale, DecodeReal<double, uint64_t, big>},
    {1, G711Scale, DecodeMuLaw},
    {1, G711Scale, DecodeALaw},
}};

const Codec& CodecOf(SampleEncoding encoding) {
    // The index is not checked, so the table must keep pace with the enumeration.
    return Codecs[static_cast<size_t>(encoding)];
}

float ClampSample(float value, float lowest, float highest) {
    // std::clamp would hand a NaN back, and converting that to an integer is undefined.
    return std::isnan(value) ? 0.0F : std::clamp(value, lowest, highest);
}

}  // namespace

float ExpandMuLaw(uint8_t byte) {
    constexpr int Bias = 0x84;
    // Mu-law bytes are stored inverted. Byte 0x80 gives segment 7 and low bits 15: (120 + 132) <<
    // 7, less 132, is 32124.
    const int code = ~byte;
    const int magnitude = ((((code & 0x0F) << 3) + Bias) << ((code >> 4) & 7)) - Bias;
    return static_cast<float>(code & 0x80 ? -magnitude : magnitude) / LargestG711;
}

float ExpandALaw(uint8_t byte) {
    // A-law inverts every other bit, and a set sign bit means positive here. Byte 0xAA becomes
    // 0xFF: (248 + 256) << 6 is 32256, exactly 1 after the division.
    const int code = byte ^ 0x55;
    const int segment = (code >> 4) & 7;
    const int step = ((code & 0x0F) << 4) + 8;
    const int magnitude = segment == 0 ? step : (step + 0x100) << (segment - 1);
    return static_cast<float>(code & 0x80 ? magnitude : -magnitude) / LargestG711;
}

int BytesPerSample(SampleEncoding encoding) {
    return CodecOf(encoding).size;
}

float ScaleOf(SampleEncoding encoding) {
    return CodecOf(encoding).scale;
}

void DecodeSamples(SampleEncoding encoding, std::span<const uint8_t> source, float* target) {
    const Codec& codec = CodecOf(encoding);
    const auto size = static_cast<size_t>(codec.size);
    // An incomplete sample at the end is dropped: 7 bytes of a 3-byte encoding give 2 samples.
    for (size_t offset = 0; offset + size <= source.size(); offset += size) *target++ = codec.decode(&source[offset]);
}

void Pcm16ToFloat(std::span<const int16_t> source, float* target) {
    for (const int16_t sample : source) *target++ = sample / Largest16;
}

void FloatToPcm16(std::span<const float> source, int16_t* target) {
    for (const float sample : source) {
        // Adding half with the value's own sign before the truncating cast rounds to nearest: -2.6
        // becomes -3.1, then -3. At the upper limit, 32767.5 still truncates to 32767.
        const float value = ClampSample(sample * Largest16, INT16_MIN, INT16_MAX);
        *target++ = static_cast<int16_t>(value + std::copysign(0.5F, value));
    }
}

void FloatToUnsigned8(std::span<const float> source, uint8_t* target) {
    for (const float sample : source) {
        *target++ = static_cast<uint8_t>(ClampSample(sample * Largest8, INT8_MIN, INT8_MAX) + 128.0F);
    }
}

}  // namespace vesk
