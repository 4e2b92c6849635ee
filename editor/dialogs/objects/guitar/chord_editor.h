#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

namespace varnelo {

/// Answers nothing when the dialog was cancelled or the chord is as it was.
std::optional<ChordSymbolData> RunChordEditor(HWND owner, const ChordSymbolData& chord);
inline constexpr wchar_t ChordEditorCaption[] = L"Toetsbord Editor";

std::optional<ChordSymbolData> RunNewChordEditor(HWND owner, int stringCount = 6,
                                                 const wchar_t* caption = ChordEditorCaption);
/// Applies the answer as one undo step and tells whether the score changed.
bool ChordEditCommand(ScoreEditor& editor, ChordSymbol& symbol);

}  // namespace varnelo
