#pragma once

#include "editor/undo/edits/note_edit.h"
#include "score/format/staff_clipboard_block.h"

namespace varnelo {

/// Adds a block without volta brackets and simile marks to what the range holds. The new notes sound as they are
/// written there; those that were there must have been watched.
void PasteBlock(NoteEdit& edit, const StaffClipboardBlock& block, const ScoreRange& range);

/// What linked staves have in common: all but words, chord symbols and what belongs to the whole measure.
StaffClipboardBlock SharedMusic(StaffClipboardBlock block);

/// The shared music and simile marks of some bars, to a staff that is empty there.
void CopyMusic(NoteEdit& edit, const Staff& from, const Staff& to, int firstMeasure = 0, int measureCount = AtEnd);

}  // namespace varnelo
