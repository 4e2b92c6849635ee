#pragma once

#include <memory>

#include "editor/view/handles/edit_handle.h"
#include "editor/vocabulary/tool.h"

// Tools that try their change on the bar under the mouse; a click keeps it.

namespace varnelo {

std::unique_ptr<EditHandle> CreateClefTool(ScoreEditorView& view, Tool tool);
std::unique_ptr<EditHandle> CreateKeySignatureTool(ScoreEditorView& view, Tool tool);
/// Null when the tool asks for its signature and gets none.
std::unique_ptr<EditHandle> CreateTimeSignatureTool(ScoreEditorView& view, Tool tool);
std::unique_ptr<EditHandle> CreateRepeatBarLineTool(ScoreEditorView& view, Tool tool);
std::unique_ptr<EditHandle> CreateMarkerTool(ScoreEditorView& view, Tool tool);

}  // namespace varnelo
