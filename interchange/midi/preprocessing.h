#pragma once

#include <functional>
#include <vector>

#include "interchange/midi/midi_import_options.h"

namespace varnelo {

/// A sequence with exactly the tracks that become staves, appended in the order of the staves.
struct PreparedMidi {
    MidiSequence sequence;
    /// One for each staff.
    std::vector<MidiClefChoice> clefs;

    /// The track of the staff at `staff`: appended in staff order, the first staff's is the head of the list.
    const MidiTrack& StaffTrack(int staff) const { return sequence.GetTrack(sequence.GetTrackCount() - 1 - staff); }
};

/// Chooses, regroups, splits and quantises the tracks, telling `progress` of fractions 0 to 0.3 of the import as it
/// goes: 0.1 before the chosen tracks are split (regrouping by channel splits nothing), and only 0 when no track is
/// chosen.
PreparedMidi PreprocessMidiForImport(const MidiSequence& source, const MidiImportOptions& options,
                                     const std::function<void(double)>& progress = {});

inline constexpr size_t NoNoteOff = static_cast<size_t>(-1);

/// For each event that is a note-on, the index of the first later note-off of its key, on any channel.
std::vector<size_t> FindNoteOffs(const MidiTrack& track);

}  // namespace varnelo
