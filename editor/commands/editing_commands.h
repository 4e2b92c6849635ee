#pragma once

#include <functional>
#include <vector>

#include "editor/view/view_commands.h"
#include "vesk/window/menu.h"

namespace varnelo {

/// The choices that commands remember for as long as the program runs.
struct CommandOptions {
    /// A drum instrument is chosen for every note on the same line, not only for the selected one.
    bool drumInstrumentForPosition = false;
    /// Whether a new shift slide shows "sl.", and a new hammer-on or pull-off its letter.
    bool slideText = true;
    bool stringArticulationSymbol = true;
};

/// Everything that menus and keys do to a score. One object serves all views. A command is one undo step, or none when
/// it changes nothing.
class EditingCommands final : public ViewCommands {
public:
    using MenuOpener = std::function<void(const PopupMenu&)>;

    /// Menus name these shortcuts, which must outlive the object.
    explicit EditingCommands(Shortcuts shortcuts = {}) : shortcuts_(shortcuts) {}

    static std::vector<Command> All();
    static bool HasCheckMark(Command command);

    /// A command that opens a menu does so at the mouse.
    Refusal Run(ScoreEditorView& view, Command command) override;
    Refusal Run(ScoreEditorView& view, Command command, const MenuOpener& openMenu);
    bool IsEnabled(const ScoreEditorView& view, Command command) const override;
    std::optional<bool> IsChecked(const ScoreEditorView& view, Command command) const override;
    /// The main menu greys a few commands by rules of its own, the same for every note of a kind.
    bool IsEnabledInMainMenu(const ScoreEditorView& view, Command command) const;
    std::optional<bool> IsCheckedInMainMenu(const ScoreEditorView& view, Command command) const;
    void ShowContextMenu(ScoreEditorView& view, const MenuTarget& target) override;
    MenuItems RadialMenuItems(ScoreEditorView& view, const MenuTarget& target) override;

    Shortcuts GetShortcuts() const { return shortcuts_; }

    CommandOptions options;

private:
    Shortcuts shortcuts_;
};

/// Strict formatting pours each voice into bars of their nominal length after every rhythm edit.
void SetStrictAutoFormat(ScoreEditorView& view, bool on);
/// For when the formatting of new notes is turned on: spaces the notes that are there and ends strict formatting.
void FormatNewNotesOnce(ScoreEditorView& view);

/// That of the selected note's instrument; `None` unless a note on a drum staff is selected.
NoteheadGroup SelectedDrumNoteHead(const ScoreEditorView& view);

}  // namespace varnelo
