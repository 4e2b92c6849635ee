#pragma once

#include <memory>

#include "editor/view/handles/edit_handle.h"
#include "editor/vocabulary/tool.h"

// Tools that hang a symbol at the place that is clicked.

namespace varnelo {

std::unique_ptr<EditHandle> CreateDynamicTool(ScoreEditorView& view, Tool tool);
std::unique_ptr<EditHandle> CreateHandbellTool(ScoreEditorView& view, Tool tool);
std::unique_ptr<EditHandle> CreateTempoChangeTool(ScoreEditorView& view, Tool tool);
/// `Tool::NewChord` asks for its chord, and takes only the number of strings from the parameter. Null without a chord.
std::unique_ptr<EditHandle> CreateChordTool(ScoreEditorView& view, Tool tool, const ToolParameter& parameter);

}  // namespace varnelo
