#pragma once

#include "editor/view/score_editor_view.h"

namespace varnelo {

/// Whether lyrics were copied apart from their notes.
bool ClipboardHasAttachedTexts(HWND owner);
/// Puts those on the notes from this chord on.
void PasteAttachedTexts(ScoreEditorView& view, Chord& first);

}  // namespace varnelo
