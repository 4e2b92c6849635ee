#pragma once

#include "editor/undo/score_editor.h"
#include "score/model/instruments/tuning_presets.h"

// What the user does to the tuning of a tablature staff. A staff without a tuning is left alone.

namespace varnelo {

/// The preset with the strings and open pitches of the staff's tuning, if any.
const TuningPreset* FindStaffPreset(const Staff& staff);

/// Runs the tuning dialog and applies its result to the staff and, when asked, to the presets.
void EditTuning(HWND owner, ScoreEditor& editor, Staff& staff);
/// Keeps the staff's tuning as a new preset.
void DuplicateTuning(HWND owner, ScoreEditor& editor, Staff& staff);
// These two leave a built-in preset alone.
void RenameTuning(HWND owner, ScoreEditor& editor, Staff& staff);
void DeleteTuning(ScoreEditor& editor, Staff& staff);

}  // namespace varnelo
