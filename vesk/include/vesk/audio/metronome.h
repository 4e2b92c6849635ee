#pragma once

#include <vector>

#include "vesk/audio/midi_sequence.h"
#include "vesk/audio/sound_stream.h"

namespace vesk {

struct TempoMapEntry {
    double beat = 0;  // From here on the tempo holds.
    double beatsPerMinute = 120;
};

/// The tempos of a performance, a beat being a quarter note.
std::vector<TempoMapEntry> MakeTempoMap(const MidiSequence& sequence);

struct MetronomeSettings {
    static constexpr int MetreChoiceCount = 11;

    /// Only the first beat of the bar is accented. `map` is in order of beat; an empty one means 120.
    MetronomeSettings(int32_t frames, int beatsPerBar, std::vector<TempoMapEntry> map);

    /// Takes the accents of one of the metres that the options offer; an unknown choice is four beats.
    void SetMetreChoice(int choice);

    std::vector<TempoMapEntry> tempoMap;
    int sampleRate = DefaultSampleRate;
    int channels = 2;
    int32_t length;
    std::vector<bool> accents;  // One for each beat of the bar.
    int subdivisions = 0;       // Extra clicks between two beats.
};

/// Places the clicks, which may be in any format, on the beats of the tempo map. A click that is not good is silent.
SoundStreamRef CreateMetronomeStream(const MetronomeSettings& settings, const SoundStreamRef& accentClick,
                                     const SoundStreamRef& beatClick, const SoundStreamRef& subdivisionClick);

enum class MetronomeClick { Accent, Beat, Subdivision };

/// The installed recording of a click at that volume.
SoundStreamRef OpenMetronomeClick(MetronomeClick click, int8_t decibels);

}  // namespace vesk
