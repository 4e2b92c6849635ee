#pragma once

#include "score/model/score.h"

namespace varnelo {

/// By how many semitones notes can move before one leaves what its staff can show.
struct TranspositionRoom {
    int down = -PitchCount;
    int up = PitchCount;
};

TranspositionRoom GetTranspositionRoom(const StaffMeasure& staffMeasure);
TranspositionRoom TranspositionRange(const Score& score, const ScoreRange& range);

/// Reads the notes in `writtenKey`, moves them, and spells them in the key that the staff-measure has now. With no
/// semitones it keeps the pitches through a change of key. Percussion is left alone.
void Transpose(StaffMeasure& staffMeasure, Key writtenKey, int semitones);
/// From `first` on along its staff, for as long as the key stays the same, but not into `stop`.
void TransposeFollowing(StaffMeasure& first, Key writtenKey, int semitones, const StaffMeasure* stop = nullptr);
/// Every staff-measure of the range in its own key.
void TransposeAll(Score& score, int semitones, const ScoreRange& range = {});

}  // namespace varnelo
