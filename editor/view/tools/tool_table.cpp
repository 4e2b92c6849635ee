#include "editor/view/tools/tool_table.h"

#include "editor/view/tools/navigation_tools.h"
#include "editor/view/tools/note_tool.h"
#include "editor/view/tools/selection_tool.h"

namespace varnelo {
namespace {

using ToolFactory = std::unique_ptr<EditHandle> (*)(ScoreEditorView&, Tool, const ToolParameter&);

/// For a class whose constructor takes the view and as many of the other two arguments as it needs.
template <class Handle>
std::unique_ptr<EditHandle> Make(ScoreEditorView& view, Tool tool, const ToolParameter& parameter) {
    if constexpr (std::is_constructible_v<Handle, ScoreEditorView&, Tool, const ToolParameter&>) {
        return std::make_unique<Handle>(view, tool, parameter);
    } else if constexpr (std::is_constructible_v<Handle, ScoreEditorView&, Tool>) {
        return std::make_unique<Handle>(view, tool);
    } else {
        return std::make_unique<Handle>(view);
    }
}

struct ToolRun {
    Tool first;
    Tool last;
    ToolFactory make;
};

constexpr ToolRun Tools[] = {
    {Tool::Select, Tool::Select, Make<SelectionTool>},
    {Tool::Pan, Tool::Pan, Make<PanTool>},
    {Tool::Zoom, Tool::Zoom, Make<ZoomTool>},
    {Tool::WholeNote, Tool::SixtyFourthRest, Make<NoteTool>},
};

}  // namespace

std::unique_ptr<EditHandle> CreateEditHandle(ScoreEditorView& view, Tool tool, const ToolParameter& parameter) {
    for (const ToolRun& run : Tools) {
        if (IsToolIn(tool, run.first, run.last)) return run.make(view, tool, parameter);
    }
    return nullptr;
}

std::unique_ptr<EditHandle> CreateRadialMenu(ScoreEditorView&, const MenuTarget&) {
    return nullptr;
}

std::unique_ptr<EditHandle> CreateLyricEditor(ScoreEditorView&, TextItem&) {
    return nullptr;
}

}  // namespace varnelo
