#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/audio/midi_sequence.h"

namespace varnelo {

enum class MidiQuantization : int32_t { None = 0, Quarter, Eighth, Sixteenth, ThirtySecond, SixtyFourth };

enum class MidiClefChoice : int32_t { Automatic = 0, Treble, Bass, Alto, Tablature, Percussion };

/// What becomes of one track of the file.
struct MidiImportTrackEntry {
    static constexpr int NoSplit = 0;
    static constexpr int AutomaticSplit = -1;
    static constexpr int LowestSplitKey = 24;
    static constexpr int HighestSplitKey = 119;

    int trackIndex = 0;
    bool import = true;
    MidiClefChoice clef = MidiClefChoice::Automatic;
    /// One of the two codes, or the key from which notes go to the upper of two staves.
    int split = NoSplit;

    bool operator==(const MidiImportTrackEntry&) const = default;
};

struct MidiImportOptions {
    /// A staff for each channel instead of each track; the entries are then not used.
    bool channelsAsStaves = false;
    MidiQuantization quantization = MidiQuantization::None;
    bool triplets = true;
    bool keySignatures = true;
    bool timeSignatures = true;
    bool tempo = true;
    bool pedals = false;
    /// In the order of the staves.
    std::vector<MidiImportTrackEntry> entries;

    bool operator==(const MidiImportOptions&) const = default;
};

/// An entry for every track: imported when it has notes, and as percussion when it starts on the drum channel.
MidiImportOptions DefaultMidiImportOptions(const MidiSequence& sequence);

/// From 0; nothing for a track without events.
std::optional<int> FirstChannel(const MidiTrack& track);
/// Nothing for a track without a program change.
std::optional<int> FirstProgramNumber(const MidiTrack& track);

}  // namespace varnelo
