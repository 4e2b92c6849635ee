#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

namespace varnelo {

// Each of the functions that take an editor runs its dialog over the editor's main window, applies the answer as one
// undo step and tells whether the score changed.

/// The page follows the dialog while it is open.
bool EditHeadingText(ScoreEditor& editor, HeadingKind kind);
/// The same. The text keeps its baseline when its font changes.
bool EditStaffText(ScoreEditor& editor, StaffText& text);
bool EditLyric(ScoreEditor& editor, TextItem& lyric);

/// The fonts and colours of all lyrics.
bool EditLyricsStyle(ScoreEditor& editor);
bool ChordStyleCommand(ScoreEditor& editor, ChordSymbol& symbol);
/// Also restyles every chord symbol that the score has.
bool EditDefaultChordNameStyle(ScoreEditor& editor);

std::optional<WideString> RunVoiceNameDialog(HWND owner, const WideString& name);
/// The name of a part, which the user knows as a voice.
bool EditVoiceName(ScoreEditor& editor, ScorePart& part);

}  // namespace varnelo
