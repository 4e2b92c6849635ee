#pragma once

#include "interchange/midi/measure_grid.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// Writes the notes of a track into the first voice of a staff. Notes that overlap are cut into tied chords, and every
/// piece is rounded to one note value. Fails when that makes more notes than any score holds.
[[nodiscard]] TaskResult NotateTrack(const MidiTrack& track, const Staff& staff, MeasureGrid& grid, bool findTriplets,
                                     TaskContext& task);

/// A pedal line for every press of the sustain pedal that is released again.
void NotatePedals(const MidiTrack& track, const Staff& staff, MeasureGrid& grid);

}  // namespace varnelo
