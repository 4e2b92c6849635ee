#pragma once

#include <memory>

#include "editor/view/handles/edit_handle.h"
#include "editor/view/view_commands.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

/// Null for a number that is no tool, and when the user cancels the question that a tool starts with.
std::unique_ptr<EditHandle> CreateEditHandle(ScoreEditorView& view, Tool tool, const ToolParameter& parameter);

/// The menu of a note, of a bar line, or of the bar that a clef or time signature stands in. Null for other objects.
std::unique_ptr<EditHandle> CreateRadialMenu(ScoreEditorView& view, const MenuTarget& target);

/// Edits a syllable where it stands.
std::unique_ptr<EditHandle> CreateLyricEditor(ScoreEditorView& view, TextItem& lyric);

}  // namespace varnelo
