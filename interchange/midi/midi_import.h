#pragma once

#include "interchange/midi/midi_import_options.h"
#include "score/model/score.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// Why an import failed. The numbers are the ones the main window's messages are chosen by.
enum class MidiImportFailure : int32_t { None = 0, Unreadable = 1, TooManyTracks = 2 };

struct MidiImportResult {
    TaskResult result = TaskResult::Done;
    /// Counts only when the result is Failed.
    MidiImportFailure failure = MidiImportFailure::None;
};

/// Fills a new, empty score from a Standard MIDI File, titles it after the file and lays it out. Failed means that the
/// file cannot be read or gives no measure. Unless the result is Done, the score is only fit to be thrown away.
[[nodiscard]] MidiImportResult ImportMidiFile(const WideString& path, const MidiImportOptions& options, Score& score,
                                              TaskContext& task);

/// The same for a sequence as `ReadMidiFile` gives it. More tracks with notes than a score can hold staves fail as too
/// many tracks: such a file is unlikely to be a piece of music. Notes that reach further than a score of that many
/// staves can hold measures, or up to the last tick a file can give, fail as too long.
[[nodiscard]] MidiImportResult ImportMidiIntoScore(const MidiSequence& source, const MidiImportOptions& options,
                                                   const WideString& title, Score& score, TaskContext& task);

}  // namespace varnelo
