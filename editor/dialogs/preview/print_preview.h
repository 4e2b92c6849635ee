#pragma once

#include "editor/undo/score_editor.h"

namespace varnelo {

/// Runs the print preview, which prints and exports through the editor's host. The edits made in it stay only when the
/// user asks for that after printing or exporting.
void ShowPrintPreview(HWND owner, ScoreEditor& editor);

}  // namespace varnelo
