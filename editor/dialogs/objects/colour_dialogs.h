#pragma once

#include "editor/undo/score_editor.h"

namespace varnelo {

// Both apply the answer as one undo step and tell whether the score changed.

bool EditVoiceColours(ScoreEditor& editor);
/// Does nothing without notes.
bool EditNoteColour(ScoreEditor& editor, const std::vector<Note*>& notes);

}  // namespace varnelo
