#pragma once

#include "editor/dialogs/staves/parts_tree.h"
#include "editor/undo/score_editor.h"

// What the user does to the parts and staves of a score. Each is one undo step, or none when it cannot be done.

namespace varnelo {

// These three first ask the user to enlarge a page that has no room for another staff.

void AddVoice(HWND owner, ScoreEditor& editor, StaffType type);
/// Below the selected staff, or as the last of the selected part.
void AddStaff(HWND owner, ScoreEditor& editor, const PartsTreeEntry& selection, StaffType type);
void AddLinkedStaff(HWND owner, ScoreEditor& editor, const PartsTreeEntry& selection, StaffType type);

/// Down for a positive offset. A staff stays within its part.
void MoveVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection, int offset);
/// Not the only part, nor the only staff of a part.
void DeleteVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection);
/// What follows the last backslash of the text is the short name; without one the short name is empty.
bool SetVoiceName(std::wstring_view text, ScoreEditor& editor, ScorePart& part);
void RenameVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection, const WideString& text);
/// The staves sound through the plug-in, or through General MIDI for an empty one. Playback stops first.
bool SetSoundPlugin(ScoreEditor& editor, const std::vector<Staff*>& staves, const StaffPlayback& playback);
/// The last part that is shown cannot be hidden.
void ToggleVoiceShown(ScoreEditor& editor, ScorePart& part);

}  // namespace varnelo
