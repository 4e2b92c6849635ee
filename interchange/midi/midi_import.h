#pragma once

#include "interchange/midi/midi_import_options.h"
#include "score/model/score.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// Fills a new, empty score from a Standard MIDI File, titles it after the file and lays it out. Failed means that the
/// file cannot be read or gives no measure. Unless the result is Done, the score is only fit to be thrown away.
[[nodiscard]] TaskResult ImportMidiFile(const WideString& path, const MidiImportOptions& options, Score& score,
                                        TaskContext& task);

/// The same for a sequence as `ReadMidiFile` gives it.
[[nodiscard]] TaskResult ImportMidiIntoScore(const MidiSequence& source, const MidiImportOptions& options,
                                             const WideString& title, Score& score, TaskContext& task);

}  // namespace varnelo
