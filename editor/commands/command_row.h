#pragma once

#include <span>

#include "editor/commands/editing_commands.h"
#include "editor/commands/menus/menu_items.h"
#include "editor/undo/actions.h"
#include "editor/view/score_editor_view.h"
#include "editor/vocabulary/code_runs.h"

namespace varnelo {

/// What the tests of a command may look at.
struct CommandQuery {
    /// The value that the command stands for, in a run of commands that follows an enumeration.
    template <class Code>
    Code In(const CommandCodeRun<Code>& run) const {
        return run.CodeOf(command);
    }

    Score& score;
    const Selection& selection;
    const CommandOptions& options;
    Command command;
    /// The command's place in its row.
    int index;
    /// The window that holds the view: the owner of the clipboard while a test reads it.
    HWND frame = nullptr;
};

/// A command that is being carried out.
struct CommandCall : CommandQuery {
    bool Execute(Action action) const { return view.ExecuteAction(std::move(action)); }
    /// One undo step of the action that `make` answers for each record.
    template <class Record, class Make>
    bool ExecuteForEach(std::wstring_view name, const std::vector<Record*>& records, Make make) const {
        return Execute(NewCompoundAction(name, records, [&](Record* record) -> Action { return make(*record); }));
    }
    HWND Owner() const { return view.Frame().OwnerWindow(); }

    ScoreEditorView& view;
    EditingCommands& commands;
};

/// One command, or a run of commands that differ only in their index.
struct CommandRow {
    Command first;
    Command last = first;
    /// Why it cannot run now; without this test it always can.
    Refusal (*refusal)(const CommandQuery&) = nullptr;
    /// Only where the item is not simply grey whenever the command would be refused.
    bool (*enabled)(const CommandQuery&) = nullptr;
    /// Only where the main menu greys the item by a rule of its own; it then shows no check mark while grey.
    bool (*enabledInMainMenu)(const CommandQuery&) = nullptr;
    bool (*checked)(const CommandQuery&) = nullptr;
    /// Whether the menus of the view keep the item's check mark while it is grey; the main menu never does.
    bool checkedWhileGrey = false;
    /// A command either acts or opens a menu.
    void (*run)(const CommandCall&) = nullptr;
    void (*fillMenu)(MenuBuilder&) = nullptr;
};

constexpr Refusal RefuseUnless(bool possible, Refusal reason = Refusal::NotApplicable) {
    return possible ? Refusal::None : reason;
}

/// Null for a command that does not act on a score.
const CommandRow* FindCommandRow(Command command);

// The table of all commands, by topic.
std::span<const CommandRow> EditCommandRows();
std::span<const CommandRow> ClipboardCommandRows();
std::span<const CommandRow> BarCommandRows();
std::span<const CommandRow> ScoreWideCommandRows();
std::span<const CommandRow> TempoCommandRows();
std::span<const CommandRow> NoteCommandRows();
std::span<const CommandRow> SymbolCommandRows();
std::span<const CommandRow> DrumCommandRows();

}  // namespace varnelo
