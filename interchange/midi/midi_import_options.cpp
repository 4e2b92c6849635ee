/*
 * Reads import defaults off the tracks: the first event of any kind gives the channel, the first
 * program change gives the program, and later events that differ are ignored.
 */
#include "interchange/midi/midi_import_options.h"

#include <algorithm>

namespace varnelo {

MidiImportOptions DefaultMidiImportOptions(const MidiSequence& sequence) {
    MidiImportOptions options;
    for (int index = 0; index < sequence.GetTrackCount(); ++index) {
        const MidiTrack& track = sequence.GetTrack(index);
        // An empty track has no first channel, and an empty optional equals no number, so it is
        // not taken for drums.
        const bool isDrums = FirstChannel(track) == MidiDrumChannel;
        options.entries.push_back(
            {index, track.HasNoteEvents(), isDrums ? MidiClefChoice::Percussion : MidiClefChoice::Automatic});
    }
    return options;
}

std::optional<int> FirstChannel(const MidiTrack& track) {
    return track.events.empty() ? std::nullopt : std::optional(track.events.front().Channel());
}

std::optional<int> FirstProgramNumber(const MidiTrack& track) {
    const auto change = std::ranges::find(track.events, MidiMessage::ProgramChange, &MidiEvent::Message);
    return change == track.events.end() ? std::nullopt : std::optional<int>(change->ClampedKey());
}

}  // namespace varnelo
