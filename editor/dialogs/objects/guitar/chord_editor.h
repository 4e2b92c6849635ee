#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

namespace varnelo {

/// Answers nothing when the dialog was cancelled or the chord is as it was.
std::optional<ChordSymbolData> RunChordEditor(HWND owner, const ChordSymbolData& chord);
std::optional<ChordSymbolData> RunNewChordEditor(HWND owner, int stringCount = 6);
/// Applies the answer as one undo step and tells whether the score changed.
bool ChordEditCommand(ScoreEditor& editor, ChordSymbol& symbol);

}  // namespace varnelo
