#pragma once

#include <array>
#include <optional>
#include <span>

#include "editor/undo/score_editor.h"

namespace varnelo {

/// One per voice; the default colour is 0.
using VoiceColours = std::array<Color, VoiceCount>;

/// Asks for the voices' colours, starting from the given ones when there is one for each voice, else from the
/// default. Nothing when cancelled.
std::optional<VoiceColours> RunVoiceColourDialog(HWND owner, std::span<const Color> colours);
/// Nothing when cancelled.
std::optional<Color> RunNoteColourDialog(HWND owner, Color initial);

// Both apply the answer as one undo step and tell whether the score changed.

bool EditVoiceColours(ScoreEditor& editor);
/// Does nothing without notes.
bool EditNoteColour(ScoreEditor& editor, const std::vector<Note*>& notes);

}  // namespace varnelo
