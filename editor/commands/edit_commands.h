#pragma once

#include "editor/view/score_editor_view.h"

namespace varnelo {

/// Deletes the selected objects, or else empties the selected bars.
void DeleteSelection(ScoreEditorView& view);

/// Selects every object of the same kind on the same staff, within the bar range if there is one.
void SelectSimilar(ScoreEditorView& view, const ElementObject& example);

/// Gives the chords that breath mark, or none, as one step.
bool SetBreathMarkCommand(ScoreEditorView& view, const std::vector<Chord*>& chords, BreathMarkKind kind);

}  // namespace varnelo
