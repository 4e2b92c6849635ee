#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

/// The parameters of a SoundFont 2 zone, by their stored numbers. Pitches are in cents, levels in centibels, and times
/// in timecents: 1,200 for each doubling from one second.
enum class Generator : uint16_t {
    StartOffset = 0,
    EndOffset = 1,
    LoopStartOffset = 2,
    LoopEndOffset = 3,
    StartCoarseOffset = 4,
    ModLfoToPitch = 5,
    VibratoToPitch = 6,
    ModEnvelopeToPitch = 7,
    FilterCutOff = 8,
    FilterResonance = 9,
    ModLfoToFilter = 10,
    ModEnvelopeToFilter = 11,
    EndCoarseOffset = 12,
    ModLfoToVolume = 13,
    Pan = 17,
    ModLfoDelay = 21,
    ModLfoFrequency = 22,
    VibratoDelay = 23,
    VibratoFrequency = 24,
    /// Each envelope has eight generators, in the order of EnvelopeParameter.
    ModEnvelope = 25,
    VolumeEnvelope = 33,
    Instrument = 41,
    KeyRange = 43,
    VelocityRange = 44,
    LoopStartCoarseOffset = 45,
    FixedKey = 46,
    FixedVelocity = 47,
    Attenuation = 48,
    LoopEndCoarseOffset = 50,
    CoarseTune = 51,
    FineTune = 52,
    Sample = 53,
    SampleMode = 54,
    ScaleTuning = 56,
    ExclusiveClass = 57,
    RootKey = 58,
    Count = 59,
};

enum class EnvelopeParameter { Delay, Attack, Hold, Decay, Sustain, Release, KeyToHold, KeyToDecay };

constexpr Generator operator+(Generator envelope, EnvelopeParameter parameter) {
    return static_cast<Generator>(static_cast<int>(envelope) + static_cast<int>(parameter));
}

class GeneratorValues {
public:
    int& operator[](Generator generator) { return values_[static_cast<size_t>(generator)]; }
    int operator[](Generator generator) const { return values_[static_cast<size_t>(generator)]; }

private:
    std::array<int, static_cast<size_t>(Generator::Count)> values_{};
};

struct MidiRange {
    int low = 0;
    int high = 127;

    bool Contains(int value) const { return low <= value && value <= high; }
};

enum class LoopMode { None, Always, UntilRelease };

/// One sample with all that says how a range of keys and velocities plays it.
struct SoundZone {
    MidiRange keys;
    MidiRange velocities;
    GeneratorValues values;  // The preset's and the instrument's together.
    std::span<const int16_t> samples;
    LoopMode loop = LoopMode::None;
    size_t loopStart = 0;  // With a loop, loopStart < loopEnd <= samples.size().
    size_t loopEnd = 0;
    uint32_t sampleRate = 0;
    int rootKey = 0;
    int tuningCents = 0;
};

/// The instruments of a SoundFont 2 file. Its modulators are not read: the synthesiser has the standard ones built in.
class SoundBank {
public:
    static constexpr int DrumBank = 128;

    /// Null for anything but a bank with at least one playable zone. Damaged zones are left out.
    static std::shared_ptr<const SoundBank> Parse(ByteSpan file);

    /// A variation that is missing falls back on the plain instrument, and a drum kit on the standard one.
    std::span<const SoundZone> FindPreset(int bank, int program) const;

private:
    std::vector<int16_t> samples_;
    std::map<std::pair<int, int>, std::vector<SoundZone>> presets_;
};

/// The General MIDI bank that ships with the program, read once; null when it is missing or damaged.
std::shared_ptr<const SoundBank> LoadInstalledSoundBank();

}  // namespace vesk
