/*
 * Runs commands on a score view and tells menus whether a command is enabled or checked.
 * Everything goes through one map from command to row: the row is found, a query is built from the
 * view's score and selection, and the row's functions answer or act on it. Undo and redo get an
 * extra test against the view's history. Run carries out the row's action or opens its menu, and
 * reports a refusal instead when the command cannot run.
 */
#include "editor/commands/editing_commands.h"

#include <map>

#include "editor/commands/command_row.h"
#include "editor/commands/menus/context_menus.h"

namespace varnelo {
namespace {

const std::map<Command, const CommandRow*>& RowsByCommand() {
    // Built once, on first use. The map holds pointers to the rows, so the tables behind the spans
    // must outlive it.
    static const auto rows = [] {
        std::map<Command, const CommandRow*> all;
        for (const auto topic : {EditCommandRows(), ClipboardCommandRows(), BarCommandRows(), ScoreWideCommandRows(),
                                 TempoCommandRows(), NoteCommandRows(), SymbolCommandRows(), DrumCommandRows()}) {
            for (const CommandRow& row : topic) {
                // A run gets one entry for each of its commands, all pointing to the same row.
                for (Command command = row.first; command <= row.last; command = CommandAt(command, 1)) {
                    // A command that is already present keeps its first row, so on a duplicate the
                    // earlier topic wins.
                    all.emplace(command, &row);
                }
            }
        }
        return all;
    }();
    return rows;
}

CommandQuery MakeQuery(const ScoreEditorView& view, const CommandOptions& options, const CommandRow& row,
                       Command command) {
    // The index counts from the start of the row: the third command of a run gets 2, a command
    // with a row of its own gets 0.
    return {view.GetScore(),           view.GetSelection(), options, command, CommandIndex(command, row.first),
            view.Frame().OwnerWindow()};
}

Refusal FindRefusal(const CommandRow& row, const CommandQuery& query) {
    return row.refusal ? row.refusal(query) : Refusal::None;
}

/// Undo and redo depend on the history, which the rows do not get to see.
bool HistoryAllows(const ScoreEditorView& view, Command command) {
    return (command != Command::Undo || view.CanUndo()) && (command != Command::Redo || view.CanRedo());
}

}  // namespace

const CommandRow* FindCommandRow(Command command) {
    const auto found = RowsByCommand().find(command);
    return found == RowsByCommand().end() ? nullptr : found->second;
}

std::vector<Command> EditingCommands::All() {
    // The map is sorted, so the commands come out in ascending order, with runs written out.
    std::vector<Command> commands;
    for (const auto& [command, row] : RowsByCommand()) commands.push_back(command);
    return commands;
}

bool EditingCommands::HasCheckMark(Command command) {
    const CommandRow* row = FindCommandRow(command);
    return row && row->checked;
}

Refusal EditingCommands::Run(ScoreEditorView& view, Command command) {
    return Run(view, command, [&](const PopupMenu& menu) { menu.TrackAtCursor(view.GetWindow()); });
}

Refusal EditingCommands::Run(ScoreEditorView& view, Command command, const MenuOpener& openMenu) {
    const CommandRow* row = FindCommandRow(command);
    if (!row) return Refusal::NotApplicable;
    // The preview goes before the tests, so that history and refusal are judged without it. It is
    // therefore gone even when the command is then refused.
    view.TakeBackPreview();
    if (!HistoryAllows(view, command)) return Refusal::NothingToDo;
    // The call is also a query, so the refusal test and the action see the same score, selection,
    // options and index.
    const CommandCall call{MakeQuery(view, options, *row, command), view, *this};
    if (const Refusal refusal = FindRefusal(*row, call); refusal != Refusal::None) return refusal;

    // A row must have either run or fillMenu: without run, fillMenu is called untested.
    if (row->run) {
        row->run(call);
    } else {
        MenuBuilder menu(view, *this);
        row->fillMenu(menu);
        openMenu(MakePopupMenu(menu.Items()));
    }
    return Refusal::None;
}

bool EditingCommands::IsEnabled(const ScoreEditorView& view, Command command) const {
    const CommandRow* row = FindCommandRow(command);
    if (!row || !HistoryAllows(view, command)) return false;
    const CommandQuery query = MakeQuery(view, options, *row, command);
    // A row's own enabled test replaces the refusal test here, but Run does not look at it. An
    // enabled item can thus still be refused, with a reason, when chosen.
    return row->enabled ? row->enabled(query) : FindRefusal(*row, query) == Refusal::None;
}

std::optional<bool> EditingCommands::IsChecked(const ScoreEditorView& view, Command command) const {
    if (!HasCheckMark(command)) return std::nullopt;
    // The enabled test comes first because a checked function may rely on a target that the
    // refusal test has found. A row with checkedWhileGrey skips that protection, so its checked
    // function must cope without a target.
    const CommandRow& row = *FindCommandRow(command);
    // A grey item has no check mark, unless it shows what the note has all the same.
    return (row.checkedWhileGrey || IsEnabled(view, command)) && row.checked(MakeQuery(view, options, row, command));
}

bool EditingCommands::IsEnabledInMainMenu(const ScoreEditorView& view, Command command) const {
    const CommandRow* row = FindCommandRow(command);
    if (!row || !row->enabledInMainMenu) return IsEnabled(view, command);
    // The row's own rule decides alone here; neither the history nor the refusal test is
    // consulted.
    return row->enabledInMainMenu(MakeQuery(view, options, *row, command));
}

std::optional<bool> EditingCommands::IsCheckedInMainMenu(const ScoreEditorView& view, Command command) const {
    if (!HasCheckMark(command)) return std::nullopt;
    const CommandRow& row = *FindCommandRow(command);
    return IsEnabledInMainMenu(view, command) && row.checked(MakeQuery(view, options, row, command));
}

void EditingCommands::ShowContextMenu(ScoreEditorView& view, const MenuTarget& target) {
    const MenuItems items = BuildContextMenu(view, *this, target);
    if (items.empty()) return;
    ViewWindow& window = view.GetWindow();
    // The target's point is relative to the view's window and is converted, as the menu is placed
    // in screen coordinates.
    MakePopupMenu(items).TrackAtScreenPoint(window, window.ToScreen(target.point));
    view.Frame().UpdateEditCommands();
}

MenuItems EditingCommands::RadialMenuItems(ScoreEditorView& view, const MenuTarget& target) {
    return BuildRadialMenu(view, *this, target);
}

}  // namespace varnelo
