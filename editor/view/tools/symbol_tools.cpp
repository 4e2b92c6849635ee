/*
 * Makes the tools that place one symbol per click: dynamics, handbell marks, tempo changes and
 * chords. They share one handle, which shows a grip at the snapped mouse position and passes the
 * clicked place to a function; each factory supplies that function, which runs an action on the
 * view. The functions hold the view by reference, so it must outlive the tool.
 */
#include "editor/view/tools/symbol_tools.h"

#include <functional>

#include "editor/dialogs/objects/guitar/chord_editor.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/undo/actions/object_actions.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/tools/tool_grip.h"
#include "editor/vocabulary/code_runs.h"
#include "interchange/musicxml/clearance.h"

namespace varnelo {
namespace {

/// Follows the mouse with a grip, and places something there with each click.
class SymbolTool final : public EditHandle {
public:
    using Placer = std::function<void(StaffMeasure&, const Attachment&)>;

    SymbolTool(ScoreEditorView& view, Placer place) : EditHandle(view), place_(std::move(place)), grip_(view) {}

    void Cancel() override { grip_.Hide(); }

    HandleResult OnMouseMove() override {
        grip_.Show(PlaceAtMouse(View()));
        return HandleResult::Keep;
    }

    HandleResult OnMouseLeave() override {
        Cancel();
        return HandleResult::Keep;
    }

    HandleResult OnLeftDown() override {
        // The grip goes before the score changes, and the place is found afresh from the mouse
        // instead of being taken from the grip. Where there is no place, the click does nothing.
        Cancel();
        if (const auto place = PlaceAtMouse(View())) place_(*place->staffMeasure, *place);
        return HandleResult::Keep;
    }

    /// A second symbol would lie unseen on the first.
    HandleResult OnDoubleClick() override { return HandleResult::Keep; }
    void Paint(GdiPlusCanvas& canvas) const override { grip_.Paint(canvas); }

private:
    Placer place_;
    ToolGrip grip_;
};

/// As the user wants new chords, but never an empty grid or nothing at all.
ChordDisplay DisplayFor(const ChordSymbolData& chord) {
    // The mask drops all other flags of the setting. A wish for the diagram alone gives the name
    // if no string is played, and so does a setting with neither flag.
    const ChordDisplay wanted =
        static_cast<ChordDisplay>(setting::NewChordDisplay.Read()) & (ChordDisplay::Name | ChordDisplay::Diagram);
    return wanted != ChordDisplay::None && chord.HasPlayedString() ? wanted : ChordDisplay::Name;
}

}  // namespace

std::unique_ptr<EditHandle> CreateDynamicTool(ScoreEditorView& view, Tool tool) {
    return std::make_unique<SymbolTool>(view, [&view, tool](StaffMeasure& staffMeasure, const Attachment& place) {
        // With the event it was put at, below the staff and clear of the music, where imported ones stand.
        const DynamicKind kind = ToolDynamic(tool);
        // A dynamic at an event starts one notehead's width to the left; one at a free position
        // starts right there.
        const float left = place.target ? -NoteheadWidth : 0;
        const musicxml::DynamicPlace below =
            musicxml::PlaceDynamicAt(staffMeasure, kind, Placement::Below, place.x, left);
        // Only the height and the sideways shift come from the computed place; the position and
        // the event stay those of the click.
        const Attachment at{place.x, below.y, below.dx, place.target};
        view.ExecuteAction(NewCreateDynamicAction(view.GetScore(), staffMeasure, at, kind));
    });
}

std::unique_ptr<EditHandle> CreateHandbellTool(ScoreEditorView& view, Tool tool) {
    const HandbellKind kind = HandbellTools.CodeOf(tool);
    return std::make_unique<SymbolTool>(view, [&view, kind](StaffMeasure& staffMeasure, const Attachment& place) {
        view.ExecuteAction(NewCreateHandbellMarkAction(view.GetScore(), staffMeasure, place, kind));
    });
}

std::unique_ptr<EditHandle> CreateTempoChangeTool(ScoreEditorView& view, Tool tool) {
    const TempoChangeKind kind = TempoChangeTools.CodeOf(tool);
    return std::make_unique<SymbolTool>(view, [&view, kind](StaffMeasure& staffMeasure, const Attachment&) {
        // Whichever staff is clicked, the words hang on the first.
        Measure& measure = *staffMeasure.measure;
        // The mouse is snapped again, to the first staff of the clicked bar, so the place on the
        // clicked staff is not used.
        const Attachment place = SnapPointToStaff(measure.staffMeasures.front(), view);
        view.ExecuteAction(NewCreateTempoChangeAction(view.GetScore(), measure, place, kind));
    });
}

std::unique_ptr<EditHandle> CreateChordTool(ScoreEditorView& view, Tool tool, const ToolParameter& parameter) {
    std::optional<ChordSymbolData> chord = parameter.chord;
    if (tool == Tool::NewChord) {
        // The dialog runs once, when the tool is made, and its chord then serves each click.
        // Without a chord in the parameter, the default number of strings is used.
        chord = RunNewChordEditor(view.Frame().OwnerWindow(), chord.value_or(ChordSymbolData()).stringCount);
    }
    if (!chord) return nullptr;
    // A new chord that was made without a diagram stays a bare name, whatever the setting says.
    const bool nameOnly = tool == Tool::NewChord && !HasFlag(chord->displayFlags, ChordDisplay::Diagram);
    return std::make_unique<SymbolTool>(view, [=, &view](StaffMeasure& staffMeasure, const Attachment& place) {
        // A fresh copy for each click, so the display setting is read anew each time and the
        // tool's own chord stays unchanged.
        ChordSymbolData data = *chord;
        data.displayFlags = nameOnly ? ChordDisplay::Name : DisplayFor(data);
        // A chord that was not placed is not played either.
        if (!view.ExecuteAction(NewCreateChordSymbolAction(view.GetScore(), staffMeasure, place, data))) return;
        view.Sound().PreviewChordSymbol(staffMeasure.chordSymbols.front());
    });
}

}  // namespace varnelo
