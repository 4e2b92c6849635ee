#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "editor/vocabulary/command.h"
#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

class ScoreEditorView;

/// What a menu is opened for. It is valid until the next edit.
struct MenuTarget {
    /// Null on the empty part of a bar.
    ElementObject* object = nullptr;
    /// The object's own, or else the one at that place; null outside the systems.
    StaffMeasure* staffMeasure = nullptr;
    /// In the client pixels of the view.
    POINT point = {};
};

/// Why a command could not act. Whoever gave the command knows where to tell the user.
enum class Refusal {
    None,
    NothingToDo,
    /// What is selected cannot take it.
    NotApplicable,
    NoBar,
    NoNote,
    NoNoteOrBar,
    NoNoteToTie,
    NoDrumNote,
    NoDrumStaff,
    NoTablatureStaff,
    NoPitchedStaff
};

/// An item that does something, a submenu, or without a text a separator. A radial menu shows a submenu as a group
/// whose items open in a ring of their own.
struct MenuItem {
    WideString text;
    bool enabled = true;
    bool checked = false;
    std::function<void()> run;
    std::vector<MenuItem> submenu;
    /// The item's id in a popup menu, when it stands for a command; else the menu gives it one of its own.
    std::optional<Command> command;
};
using MenuItems = std::vector<MenuItem>;

/// What the view leaves to the editing commands. As it stands it does nothing.
class ViewCommands {
public:
    virtual ~ViewCommands() = default;
    static ViewCommands& None() {
        static ViewCommands commands;
        return commands;
    }

    /// Shows the menu and carries out the choice. The target has been selected.
    virtual void ShowContextMenu(ScoreEditorView&, const MenuTarget&) {}
    /// The groups of the radial menu for the target, which has been selected; empty where it has none.
    virtual MenuItems RadialMenuItems(ScoreEditorView&, const MenuTarget&) { return {}; }

    // The commands that act on the score and its selection.
    virtual Refusal Run(ScoreEditorView&, Command) { return Refusal::NotApplicable; }
    virtual bool IsEnabled(const ScoreEditorView&, Command) const { return false; }
    /// Nothing for a command that carries no check mark.
    virtual std::optional<bool> IsChecked(const ScoreEditorView&, Command) const { return std::nullopt; }
};

}  // namespace varnelo
