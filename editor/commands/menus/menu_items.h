#pragma once

#include <functional>
#include <span>
#include <vector>

#include "editor/commands/editing_commands.h"
#include "editor/view/score_editor_view.h"

namespace varnelo {

PopupMenu MakePopupMenu(const MenuItems& items);

/// Puts a menu together for the present state of a view. Its items point at records, so it is good for one choice.
///
///     menu.AddSubmenu(L"Stengel", [&] { menu.Add(Command::FlipStems, L"Omkeren"); });
class MenuBuilder {
public:
    /// What a menu makes of a command that would choose a tool.
    using ToolItem = std::function<void(Tool, const wchar_t* text)>;

    MenuBuilder(ScoreEditorView& editorView, EditingCommands& editingCommands)
        : view(editorView), score(editorView.GetScore()), commands(editingCommands) {}

    /// With the command's own state and shortcut.
    void Add(Command command, const WideString& text);
    void Add(const WideString& text, std::function<void()> run, const MenuItemOptions& options = {});
    /// Executes the action that `make` answers when the item is chosen.
    void AddEdit(const WideString& text, std::function<Action()> make, const MenuItemOptions& options = {});
    /// One edit for each text, for the enumerators from 0 on.
    template <class Code, class Make>
    void AddChoices(std::initializer_list<const wchar_t*> texts, Code present, Make make) {
        for (int index = 0; const wchar_t* text : texts) {
            const auto code = static_cast<Code>(index++);
            AddEdit(text, [make, code] { return make(code); }, {.checked = code == present});
        }
    }
    void AddTable(std::span<const MenuRecord> table, const ToolItem& addTool = {});
    /// Never the first, the last or the second in a row.
    void AddSeparator();
    /// What `fill` adds goes into the submenu, which is grey when all its items are.
    void AddSubmenu(const WideString& text, const std::function<void()>& fill);
    /// The menu that a command opens, as a submenu.
    void AddMenuOf(Command command, const WideString& text);
    void RemoveGreySubmenus();

    MenuItems Items();

    ScoreEditorView& view;
    Score& score;
    EditingCommands& commands;

private:
    void BeginSubmenu(const WideString& text);
    void EndSubmenu();

    /// The menu itself, then the submenus that are being filled.
    std::vector<MenuItem> open_{1};
};

}  // namespace varnelo
