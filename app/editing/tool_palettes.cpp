/*
 * Creates the tool panes, hands them to the workspace and registers the commands for chords and
 * the key palette. A choice travels outwards through the window's SelectTool, and UpdateControls
 * brings the active view's tool and voices back into the panes. The panes must be created before
 * the workspace receives them. The number of strings is held by the chord pane, and both the check
 * mark and the handler go through it.
 */
#include "app/editing/tool_palettes.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/workspace.h"
#include "app/tables/shortcut_table.h"
#include "editor/view/palettes/fretboard_chord_panel.h"
#include "editor/view/score_editor_view.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// Added to a command's index to get its number of strings, and subtracted to get back: 6 strings
// is index 3. Handler, check mark and menu must share it.
constexpr int FewestStrings = 3;

}  // namespace

ToolPalettes::ToolPalettes(MainScoreWindow& window, Notices& notices, Workspace& workspace)
    : window_(window), notices_(notices), workspace_(workspace), panes_(window, ShortcutTable()) {
    panes_.Create(window);
    workspace.SetToolPanes(panes_.NoteTools(), panes_.Toolbox());
    CommandTable& commands = window.Commands();
    commands
        .Add(Command::ChordTool,
             [this] {
                 if (!window_.ActiveView()) return ShowNoGuitarScore(L"Akkoord");
                 // The chords' group comes to the front, so that the user sees which chord is placed.
                 panes_.SelectPaletteTool(Tool::NewChord);
                 window_.SelectTool(Tool::NewChord);
             })
        .EnabledWhen(window.HasScore());
    commands.Add({Command::FretboardTool, Command::FretboardButton}, [this] { ShowChordPalette(); })
        .EnabledWhen(window.HasScore());
    commands.Add(Command::FretboardStringsMenu, [this] { ShowStringCountMenu(); }).EnabledWhen(window.HasScore());
    commands
        .AddRun(Command::FirstFretboardStrings, Command::LastFretboardStrings,
                [this](int index) { SetFretboardStrings(FewestStrings + index); })
        .CheckedAt([this](int index) { return panes_.Chords().StringCount() == FewestStrings + index; });
}

/// Without a score the guitar tab's new-score button says what is missing, whichever tab is current.
void ToolPalettes::ShowNoGuitarScore(const wchar_t* tool) {
    notices_.ShowNoScoreCallout<ToolbarPage::Guitar>(tool);
}

void ToolPalettes::ShowChordPalette() {
    if (!window_.ActiveView()) return ShowNoGuitarScore(L"Toets");
    workspace_.ShowToolboxes();
    panes_.SelectPaletteTool(Tool::ChordDiagram);
    // Without a chosen chord the current tool stays, and the balloon below asks the user to pick
    // one from the list.
    if (const std::optional<ChordSymbolData> chord = panes_.ChosenChord()) {
        window_.SelectTool(Tool::ChordDiagram, {*chord});
    }
    panes_.Chords().PointAtList(L"Selecteer toetsakkoorden");
}

void ToolPalettes::ShowStringCountMenu() {
    if (!window_.ActiveView()) return ShowNoGuitarScore(L"Weergave");
    PopupMenu menu;
    // MaxStrings and the registered run of commands must agree: an item past LastFretboardStrings
    // would have no handler. The items get no check mark here; ApplyCommandStates takes it from
    // the CheckedAt rule in the constructor.
    for (int strings = FewestStrings; strings <= ChordSymbolData::MaxStrings; ++strings) {
        menu.AppendItem(CommandAt(Command::FirstFretboardStrings, strings - FewestStrings),
                        Format(L"%d snaren", strings));
    }
    // Where the mouse is, also when the command comes from a button.
    window_.ApplyCommandStates(menu.Handle());
    menu.TrackAtCursor(window_.Handle());
}

void ToolPalettes::SetFretboardStrings(int strings) {
    workspace_.ShowToolboxes();
    panes_.SetChordStringCount(strings);
}

// False when the panes give no button for the command; ScoreCommands then shows the same text in a
// banner.
bool ToolPalettes::PointAtButton(Command command, const WideString& text) {
    const HWND button = panes_.ButtonOf(command);
    // Without the focus, so that the keys still reach the score.
    if (button) window_.GetBalloon().Show(button, {text});
    return button != nullptr;
}

// Without a view the panes show the selection tool and no voice, for which -1 stands. The input
// voice and the voice of the selected note are marked separately, as they can differ; the second
// is also -1 when SingleNote gives null.
void ToolPalettes::UpdateControls() {
    const ScoreEditorView* view = window_.ActiveView();
    panes_.ShowCurrent(view ? view->CurrentTool() : Tool::Select);
    panes_.MarkInputVoiceButton(view ? view->CurrentVoice() : -1);
    const Note* note = view ? view->GetSelection().SingleNote() : nullptr;
    panes_.MarkSelectedVoiceButton(note ? note->event->VoiceIndex() : -1);
}

}  // namespace varnelo
