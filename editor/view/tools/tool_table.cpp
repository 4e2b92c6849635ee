/*
 * Maps each tool to the code that builds its edit handle. The table lists runs of neighbouring
 * tools with one factory each, and `CreateEditHandle` searches it from the top. Two small
 * templates bring constructors and simpler functions to the one signature that the table stores.
 * The radial menu and the lyric editor are built directly, as they do not depend on the current
 * tool.
 */
#include "editor/view/tools/tool_table.h"

#include "editor/view/handles/radial_menu.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/tools/bar_tools.h"
#include "editor/view/tools/lyric_tool.h"
#include "editor/view/tools/navigation_tools.h"
#include "editor/view/tools/note_tool.h"
#include "editor/view/tools/preview_tools.h"
#include "editor/view/tools/selection_tool.h"
#include "editor/view/tools/span_tools.h"
#include "editor/view/tools/symbol_tools.h"
#include "editor/view/tools/text_tool.h"

namespace varnelo {
namespace {

using ToolFactory = std::unique_ptr<EditHandle> (*)(ScoreEditorView&, Tool, const ToolParameter&);

/// For a class whose constructor takes the view and as many of the other two arguments as it needs.
template <class Handle>
std::unique_ptr<EditHandle> Make(ScoreEditorView& view, Tool tool, const ToolParameter& parameter) {
    // The widest constructor is tried first, so a class that can take the parameter gets it. The
    // tests must be `if constexpr`, because a call that does not fit the class would not compile.
    if constexpr (std::is_constructible_v<Handle, ScoreEditorView&, Tool, const ToolParameter&>) {
        return std::make_unique<Handle>(view, tool, parameter);
    } else if constexpr (std::is_constructible_v<Handle, ScoreEditorView&, Tool>) {
        return std::make_unique<Handle>(view, tool);
    } else {
        return std::make_unique<Handle>(view);
    }
}

/// For a function that has no use for the parameter.
template <auto create>
std::unique_ptr<EditHandle> Call(ScoreEditorView& view, Tool tool, const ToolParameter&) {
    // The function is a template argument, not a captured value, so each instance is a plain
    // function whose pointer fits `ToolFactory`. `CreateChordTool` already has that signature and
    // stands in the table without this wrapper.
    return create(view, tool);
}

// Both ends belong to the run; a single tool is named twice.
struct ToolRun {
    Tool first;
    Tool last;
    ToolFactory make;
};

// The first run that holds the tool wins. The runs rely on the order of the `Tool` values, so a
// tool inserted between two ends joins that run. One that goes to `MarkingTool` also needs a
// fitting entry in `MarkingRuns`, which gives its kind and subtype.
constexpr ToolRun Tools[] = {
    {Tool::Select, Tool::Select, Make<SelectionTool>},
    {Tool::Pan, Tool::Pan, Make<PanTool>},
    {Tool::Zoom, Tool::Zoom, Make<ZoomTool>},
    {Tool::WholeNote, Tool::SixtyFourthRest, Make<NoteTool>},
    {Tool::MultiBarRest, Tool::MultiBarRest, Make<MultiBarRestTool>},
    {Tool::Barline, Tool::Barline, Make<BarlineTool>},
    {Tool::DoubleBarline, Tool::FinalBarline, Make<BarlineTool>},
    {Tool::PhraseMark, Tool::PhraseMark, Make<SlurTool>},
    {Tool::Slur, Tool::Slur, Make<SlurTool>},
    {Tool::Tuplet, Tool::Tuplet, Make<TupletTool>},
    {Tool::Text, Tool::Text, Make<TextTool>},
    {Tool::Lyrics, Tool::Lyrics, Make<LyricTool>},
    {Tool::MezzoForte, Tool::Rinforzando, Call<CreateDynamicTool>},
    {Tool::Crescendo, Tool::Diminuendo, Make<MarkingTool>},
    {Tool::Volta, Tool::ThirdEnding, Make<VoltaTool>},
    {Tool::FirstClef, Tool::LastClef, Call<CreateClefTool>},
    {Tool::FirstKey, Tool::LastKey, Call<CreateKeySignatureTool>},
    {Tool::TimeFourFour, Tool::TimeSixFour, Call<CreateTimeSignatureTool>},
    {Tool::BeginRepeat, Tool::DoubleRepeat, Call<CreateRepeatBarLineTool>},
    {Tool::FirstJumpMark, Tool::LastJumpMark, Call<CreateMarkerTool>},
    {Tool::ChordDiagram, Tool::NewChord, CreateChordTool},
    {Tool::FirstOctaveLine, Tool::LastOctaveLine, Make<MarkingTool>},
    {Tool::FirstPedalLine, Tool::LastPedalLine, Make<MarkingTool>},
    {Tool::FirstTempoChange, Tool::LastTempoChange, Call<CreateTempoChangeTool>},
    {Tool::PalmMute, Tool::Vibrato, Make<MarkingTool>},
    {Tool::FirstHandbell, Tool::LastHandbell, Call<CreateHandbellTool>},
};

}  // namespace

// Null has two causes: the tool is in no run, or its factory made nothing, as when no chord was
// chosen. Callers must be ready for both.
std::unique_ptr<EditHandle> CreateEditHandle(ScoreEditorView& view, Tool tool, const ToolParameter& parameter) {
    for (const ToolRun& run : Tools) {
        if (IsToolIn(tool, run.first, run.last)) return run.make(view, tool, parameter);
    }
    return nullptr;
}

std::unique_ptr<EditHandle> CreateRadialMenu(ScoreEditorView& view, const MenuTarget& target) {
    MenuItems groups = view.Commands().RadialMenuItems(view, target);
    // A target with no commands to offer gets no menu, rather than an empty one.
    if (groups.empty()) return nullptr;
    return std::make_unique<RadialMenu>(view, target.point, std::move(groups));
}

std::unique_ptr<EditHandle> CreateLyricEditor(ScoreEditorView& view, TextItem& lyric) {
    return std::make_unique<LyricEditor>(view, lyric);
}

}  // namespace varnelo
