#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// Parts, which the user knows as voices.

Action NewAddVoiceAction(Score& score, StaffType type);
/// Does nothing to the only part.
Action NewDeleteVoiceAction(Score& score, ScorePart& part);
Action NewMoveVoiceAction(Score& score, ScorePart& part, int offset);
Action NewShowVoiceAction(Score& score, ScorePart& part, bool shown);
Action NewSetVoiceNameAction(Score& score, ScorePart& part, WideString name, WideString shortName);

// Staves. A new one takes the keys of its neighbour.

Action NewInsertStaffAction(Score& score, ScorePart& part, int positionInPart, StaffType type);
/// Directly below the staff, as a copy of it and linked to it and to all that it is linked to.
Action NewInsertLinkedStaffAction(Score& score, Staff& staff, StaffType type);
/// Does nothing to the only staff of a part.
Action NewDeleteStaffAction(Score& score, Staff& staff);
Action NewMoveStaffAction(Score& score, Staff& staff, int offset);
/// Moves the notes below a MIDI pitch to a new bass staff of the part; rests keep the time on both. Only for a standard
/// staff, which is no longer linked to others afterwards.
Action NewSplitStaffAction(Score& score, Staff& staff, int splitPitch);

Action NewSetStaffNameAction(Score& score, Staff& staff, const WideString& name);
/// No lines means the usual number.
Action NewSetStaffTypeAndLinesAction(Score& score, Staff& staff, StaffType type, int lines);
Action NewSetInstrumentAction(Score& score, Staff& staff, int program);
Action NewSetStaffPlaybackAction(Score& score, int staffIndex, bool played);
/// An empty playback stands for General MIDI.
Action NewSetSoundPluginAction(Score& score, const std::vector<Staff*>& staves, const StaffPlayback& playback);

// Tunings

Action NewSetStaffPropertiesAction(Score& score, Staff& staff, const WideString& tuningName, const Tuning& tuning);
/// Renames one of the user's presets, also on the staves that bear its name.
Action NewRenameTablatureTuningAction(Score& score, const WideString& name, const WideString& newName);
Action NewDeleteTablatureTuningAction(Score& score, const WideString& name);
/// Makes a preset of the user's; nothing happens when the name is in use.
Action NewAddTablatureTuningAction(Score& score, const WideString& name, const Tuning& tuning);

// Drum kits

/// The id that the next kit without one will get; NoId when the score has none left.
int NextDrumKitId(const Score& score);
Action NewAttachDrumKitMapAction(Score& score, const DrumKit& kit);
/// Replaces the score's kit that has the same id.
Action NewUpdateDrumKitMapAction(Score& score, const DrumKit& kit);
/// Staves that use the kit go back to the standard one.
Action NewDetachDrumKitMapAction(Score& score, int id);
Action NewRenameDrumKitMapAction(Score& score, int id, const WideString& name);
Action NewSetDrumKitMapAction(Score& score, Staff& staff, int id);
/// Only in one of the score's own kits.
Action NewSetDrumKitNoteHeadAction(Score& score, int id, int midiNote, NoteheadGroup notehead);

}  // namespace varnelo
