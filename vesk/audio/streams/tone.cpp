/*
 * Generates a mono tone of a given waveform, level and length by reading a table that holds one
 * period. The table is filled once, at construction, with the level already applied. Rendering
 * works out the phase of each frame from its absolute position, so nothing carries over between
 * calls and a read may begin at any frame.
 */
#include "vesk/audio/tone.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "vesk/audio/levels.h"
#include "vesk/core/random_seed.h"

namespace vesk {
namespace {

constexpr uint32_t TableSize = 4096;
constexpr uint32_t PhasePerEntry = 1 << 15;
// This is 2^27, a divisor of 2^32, so a product that overflows 32 bits in Render still leaves the
// right phase.
constexpr uint32_t PhasePerPeriod = TableSize * PhasePerEntry;

/// The effective value of a tone at 0 dB.
constexpr double ReferenceLevel = 0.17761719;
constexpr float ReferenceScale = 0.319710942F;

/// One entry of a wave whose effective value is about 1.
double WaveAt(Waveform waveform, uint32_t index) {
    constexpr double SlopePeak = 1.78885;
    const double sign = index < TableSize / 2 ? 1 : -1;
    // Runs from 0 up to just below 1 in each half period. A triangle at index 1,024 has 0.5 here
    // and so stands at its peak.
    const double inHalf = (index % (TableSize / 2)) / (TableSize / 2.0);
    switch (waveform) {
        case Waveform::Sine:
            return sign * 1.4142 * std::sin(std::numbers::pi * inHalf);
        case Waveform::Square:
            return sign;
        case Waveform::Triangle:
            return sign * SlopePeak * (1 - std::abs(2 * inHalf - 1));
        case Waveform::Ramp:
            return sign * SlopePeak * inHalf;
        case Waveform::Impulse:
            return inHalf == 0 ? 2 * sign : 0;
        case Waveform::Noise:
            return SlopePeak * std::rand() / RAND_MAX;
    }
    return 0;
}

class ToneGenerator : public SoundSource {
public:
    // Noise steps one whole entry per frame, so it is never interpolated and repeats after 4,096
    // frames. A 441 Hz tone at 44,100 Hz steps 1,342,177 phase units.
    explicit ToneGenerator(const ToneRequest& request)
        : SoundSource(request.sampleRate, 1, DecibelsToAmplitude(request.level) * ReferenceScale,
                      MillisecondsToSamples(request.milliseconds, request.sampleRate)),
          increment_(request.waveform == Waveform::Noise
                         ? PhasePerEntry
                         : static_cast<uint32_t>(std::llround(request.frequency / SampleRate() * PhasePerPeriod))) {
        const double level = DecibelsToAmplitude(request.level) * ReferenceLevel;
        if (request.waveform == Waveform::Noise) SeedRandom();
        for (uint32_t index = 0; index < TableSize; ++index) {
            table_[index] = static_cast<float>(level * WaveAt(request.waveform, index));
        }
    }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        for (int frame = 0; frame < frames; ++frame) {
            const uint32_t phase = static_cast<uint32_t>(position + frame) * increment_ % PhasePerPeriod;
            const uint32_t index = phase / PhasePerEntry;
            const float fraction = static_cast<float>(phase % PhasePerEntry) / PhasePerEntry;
            // The last entry blends into the first, which closes the period without a jump.
            buffer[frame] = std::lerp(table_[index], table_[(index + 1) % TableSize], fraction);
        }
    }

    uint32_t increment_;
    std::array<float, TableSize> table_;
};

}  // namespace

SoundStreamRef MakeTone(const ToneRequest& request) {
    return MakeOrSilence(sizeof(ToneGenerator), [&] { return std::make_shared<ToneGenerator>(request); });
}

}  // namespace vesk
