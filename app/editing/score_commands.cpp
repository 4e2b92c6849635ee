/*
 * Registers the editing commands in the window's table and has them carried out by one
 * EditingCommands object, which the score views use for their menus too. The handlers look up the
 * active view each time they are called, so a change of tab needs no new registration. A command
 * that cannot act comes back as a Refusal, which is turned into a notice, callout or banner;
 * without a score a table picks the message. The strict mode gets a step of its own afterwards,
 * because it also changes the chosen tool and the formatting of new notes.
 */
#include "app/editing/score_commands.h"

#include <algorithm>

#include "app/editing/hints.h"
#include "app/editing/tool_palettes.h"
#include "app/editing/tool_selection.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/tables/shortcut_table.h"
#include "editor/commands/editing_commands.h"
#include "editor/view/score_editor_view.h"
#include "pictures/app.h"

namespace varnelo {
namespace {

// Built at the first call and then kept until the program ends, so the reference that
// EditingViewCommands hands out stays valid while views come and go.
EditingCommands& Editing() {
    static EditingCommands commands(ShortcutTable());
    return commands;
}

/// The commands that speak up when no score is open; the others do nothing then.
struct NoScoreNotice {
    Command command;
    const wchar_t* tool;
    // How the message is shown, as a pointer to a member of Notices. A row that names none gets
    // the dialog; the callout rows fix their toolbar page through the template argument.
    void (Notices::*show)(const WideString&) = &Notices::ShowNoScoreDialog;
};

// Searched by exact command, so a button with a command of its own needs its own row beside the
// menu's, as with AutoFormat and AutoFormatButton.
constexpr NoScoreNotice NoScoreNotices[] = {
    {Command::Cut, L"Knip"},
    {Command::Copy, L"Kopieer"},
    {Command::Paste, L"Plak"},
    {Command::Undo, L"Herstel"},
    {Command::Redo, L"Opnieuw"},
    {Command::Delete, L"Verwijder"},
    {Command::AutoFormat, L"Auto Formaat"},
    {Command::AutoFormatButton, L"Auto Formaat"},
    {Command::AutoLayout, L"Layout"},
    {Command::InsertBar, L"Voeg Maat in"},
    {Command::InsertBarAfter, L"Voeg Maat in"},
    {Command::AddBar, L"Voeg Maat toe"},
    {Command::NoteColour, L"Nootkleur"},
    {Command::MoreSymbolsMenu, L"Meer Symbolen"},
    {Command::Transpose, L"Transponeren", &Notices::ShowNoScoreNotice},
    {Command::Tuning, L"Afstemming", &Notices::ShowNoScoreCallout<ToolbarPage::Guitar>},
    {Command::DrumKit, L"Drumkit", &Notices::ShowNoScoreNotice},
    {Command::DrumKitButton, L"Drumkit", &Notices::ShowNoScoreNotice},
    {Command::DrumKitMapMenu, L"Drumkit", &Notices::ShowNoScoreNotice},
    {Command::DrumInstrumentMenu, L"Instrumenten", &Notices::ShowNoScoreNotice},
    {Command::NoteHeadMenu, L"Nootkop", &Notices::ShowNoScoreCallout<ToolbarPage::Drums>},
};

// The default also serves NoteheadGroup::None, which UpdateControls passes when there is no view.
Picture NoteHeadButtonImage(NoteheadGroup head) {
    switch (head) {
        case NoteheadGroup::Cross:
            return picture::CrossHead;
        case NoteheadGroup::Diamond:
            return picture::DiamondHead;
        case NoteheadGroup::TriangleUp:
            return picture::TriangleUpHead;
        case NoteheadGroup::TriangleDown:
            return picture::TriangleDownHead;
        default:
            return picture::NormalHead;
    }
}

}  // namespace

ViewCommands& EditingViewCommands() {
    return Editing();
}

ScoreCommands::ScoreCommands(MainScoreWindow& window, Notices& notices, Hints& hints, ToolSelection& tools,
                             ToolPalettes& palettes)
    : window_(window), notices_(notices), hints_(hints), tools_(tools), palettes_(palettes) {
    for (const Command command : EditingCommands::All()) Add(command);
    // The state of this toggle lies in tools_, not in a score. The check mark reads the same
    // field, so it also follows when FollowStrictMode clears it.
    window.Commands()
        .Add({Command::AutoFormatNewNotes, Command::AutoFormatNewNotesButton}, [this] { ToggleAutoFormatNewNotes(); })
        .EnabledWhen(window.HasScore())
        .CheckedWhen([this] { return tools_.formatsNewNotes; });
}

// The handlers capture the command by value, because the parameter is gone by the time they run.
// Each tests the view before it dereferences it, so without a score the command counts as disabled
// and unchecked.
void ScoreCommands::Add(Command command) {
    CommandTable::Entry entry = window_.Commands().Add(command, [this, command] { Run(command); });
    entry.EnabledWhen([this, command] {
        return window_.ActiveView() && Editing().IsEnabledInMainMenu(*window_.ActiveView(), command);
    });
    // The check handler below dereferences the answer of IsCheckedInMainMenu without a test, so
    // only commands that have a check mark may get that far.
    if (!EditingCommands::HasCheckMark(command)) return;
    entry.CheckedWhen([this, command] {
        return window_.ActiveView() && *Editing().IsCheckedInMainMenu(*window_.ActiveView(), command);
    });
}

// The editor does the work. The callback is for commands that open a menu: the editor supplies the
// menu, and this side decides where it appears.
void ScoreCommands::Run(Command command) {
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return ReportNoScore(command);
    const Refusal refusal = Editing().Run(*view, command, [this, command](const PopupMenu& menu) {
        // The kit menu opens where the mouse is, the note-head menu there too or at a search result's anchor; the
        // others under their button when they have one.
        if (command == Command::DrumKitMapMenu) return menu.TrackAtCursor(window_.Handle());
        if (command == Command::NoteHeadMenu) return window_.TrackMenuAtAnchorOrMouse(menu);
        window_.TrackMenu(menu);
    });
    if (refusal != Refusal::None) return ReportRefusal(command, refusal);
    // A refused command has returned above, so the view already has its new mode when it is asked
    // here.
    if (command == Command::StrictAutoFormat) FollowStrictMode(*view);
}

// A command without a row in the table is dropped without a message.
void ScoreCommands::ReportNoScore(Command command) {
    const auto notice = std::ranges::find(NoScoreNotices, command, &NoScoreNotice::command);
    if (notice != std::end(NoScoreNotices)) (notices_.*notice->show)(notice->tool);
}

void ScoreCommands::ReportRefusal(Command command, Refusal refusal) {
    Notices& notices = notices_;
    switch (refusal) {
        case Refusal::NothingToDo:
            return notices.ShowNothingToDoNotice(command);
        case Refusal::NoBar:
            // Only the two inserting commands ask for a bar; any other command refused for this
            // reason stays silent.
            if (command == Command::InsertBar || command == Command::InsertBarAfter) notices.ShowSelectBarNotice();
            return;
        case Refusal::NoNote:
            // Of the symbols only the menu and the articulations say that a note is missing; the articulations also
            // bring their tab to the front.
            if (IsCommandIn(command, Command::NoArticulation, Command::DownBow)) {
                // Comes before the callout, which points at a button and needs the right tab in
                // front. The test avoids selecting a page that is current already.
                if (notices.CurrentPage() != ToolbarPage::Notation) notices.SelectPage(ToolbarPage::Notation);
            } else if (command != Command::MoreSymbolsMenu) {
                return;
            }
            return notices.ShowCallout(Command::MoreSymbolsMenu,
                                       L"Selecteer een noot om de tool Meer Symbolen' te gebruiken");
        case Refusal::NoNoteOrBar:
            if (command != Command::NoteColour) return;
            return notices.ShowCallout(command, L"Selecteer een noot of meting om de tool Nootkleur te gebruiken");
        // The braces limit the scope of text: without them the later case labels would jump past
        // its initialisation, which C++ does not allow.
        case Refusal::NoNoteToTie: {
            const WideString text =
                L"Selecteer een geldige overbinding hostnoot. Een overbinding verbindt twee noten met dezelfde "
                L"toonhoogte(n).";
            // At the tie's own button; the banner where the toolbox is put away.
            if (!palettes_.PointAtButton(command, text)) notices.ShowBanner(text);
            return;
        }
        case Refusal::NoDrumNote:
            return notices.ShowDrumToolNotice(command);
        case Refusal::NoDrumStaff:
            // Points at the kit button whichever command was refused, unlike the case above, which
            // passes the command itself on.
            return notices.ShowDrumToolNotice(Command::DrumKitButton);
        case Refusal::NoTablatureStaff:
            return notices.ShowTuningToolNotice();
        case Refusal::NoPitchedStaff:
            return notices.ShowAtNewScoreButton(
                L"Voeg een nieuwe standaard- of tablatuurscore toe om de tool Transponeren te gebruiken.");
        // Listed instead of a default, so that a compiler can warn when a new Refusal has no case.
        // Run has filtered None out already.
        case Refusal::None:
        case Refusal::NotApplicable:
            return;
    }
}

// Called after the mode has changed. When it went off, only the banner goes: formatsNewNotes and
// the tool stay as they are and do not return to what they were before the strict mode.
void ScoreCommands::FollowStrictMode(const ScoreEditorView& view) {
    if (!view.IsAutoFormatActive()) return notices_.HideHeldBanner(Command::CloseStrictModeBanner);
    tools_.formatsNewNotes = false;
    // The strict mode places the notes itself, so the pointer takes over from a placing tool.
    window_.SelectTool(Tool::Select);
    hints_.ShowStrictModeBanner();
}

void ScoreCommands::ToggleAutoFormatNewNotes() {
    bool& formats = tools_.formatsNewNotes;
    formats = !formats;
    // Turning the toggle on also formats the open score's new notes once; turning it off changes
    // no notes. Without a score only the flag changes.
    if (formats && window_.ActiveView()) FormatNewNotesOnce(*window_.ActiveView());
}

// Keeps the picture on the note-head button in step with the selected drum note. Without a view
// the button falls back to the normal head.
void ScoreCommands::UpdateControls() {
    const ScoreEditorView* view = window_.ActiveView();
    window_.Toolbar().SetButtonImage(Command::NoteHeadMenu,
                                     NoteHeadButtonImage(view ? SelectedDrumNoteHead(*view) : NoteheadGroup::None));
}

}  // namespace varnelo
