#pragma once

#include <cstdint>
#include <span>

namespace vesk {

enum class SampleEncoding {
    Unsigned8,
    Signed8,
    Signed16Little,
    Signed16Big,
    Signed24Little,
    Signed24Big,
    Signed32Little,
    Signed32Big,
    Float32Little,
    Float32Big,
    Float64Big,
    MuLaw,
    ALaw,
};

int BytesPerSample(SampleEncoding encoding);
/// The scale of a stream that reads this encoding.
float ScaleOf(SampleEncoding encoding);

/// Converts every whole sample of `source`. The largest positive integer becomes +1, so the most negative one lies
/// just below -1.
void DecodeSamples(SampleEncoding encoding, std::span<const uint8_t> source, float* target);
void Pcm16ToFloat(std::span<const int16_t> source, float* target);
/// G.711 to the 16-bit linear value, divided by 32,256: the loudest code lies just below 1.
float ExpandMuLaw(uint8_t byte);
float ExpandALaw(uint8_t byte);

/// Rounds half away from zero; a sample beyond full scale is clamped.
void FloatToPcm16(std::span<const float> source, int16_t* target);
/// Truncates; a sample beyond full scale is clamped.
void FloatToUnsigned8(std::span<const float> source, uint8_t* target);

}  // namespace vesk
