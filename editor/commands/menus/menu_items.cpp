/*
 * Builds a tree of menu items from commands, callbacks and tables, and turns such a tree into a
 * popup menu. The builder keeps a stack of open items: the first is the menu itself, and each
 * BeginSubmenu pushes another, so new items land in the innermost open submenu. EndSubmenu pops
 * that one and files it in its parent. Items() moves the tree out of the builder, so it belongs at
 * the very end, after every submenu is closed.
 */
#include "editor/commands/menus/menu_items.h"

#include <algorithm>

#include "editor/commands/command_row.h"

namespace varnelo {
namespace {

bool EndsInSeparator(const MenuItems& items) {
    return !items.empty() && items.back().text.empty();
}

// Takes off a single trailing separator, which can remain because AddSeparator cannot know whether
// anything will follow.
MenuItems Trimmed(MenuItems items) {
    if (EndsInSeparator(items)) items.pop_back();
    return items;
}

}  // namespace

// The kind of an item follows from its fields: no text means a separator, a `run` function means
// an action, and text without `run` means a submenu, even an empty one.
PopupMenu MakePopupMenu(const MenuItems& items) {
    PopupMenu menu;
    for (const MenuItem& item : items) {
        if (item.text.empty()) {
            menu.AppendSeparator();
        } else if (item.run) {
            const MenuItemOptions options{.enabled = item.enabled, .checked = item.checked};
            if (item.command) {
                menu.AppendAction(*item.command, item.text, item.run, options);
            } else {
                menu.AppendAction(item.text, item.run, options);
            }
        } else {
            menu.AppendSubmenu(item.text, MakePopupMenu(item.submenu), item.enabled);
        }
    }
    return menu;
}

void MenuBuilder::Add(Command command, const WideString& text) {
    Add(MenuItemText(text, command, commands.GetShortcuts()),
        [&view = view, &commands = commands, command] { commands.Run(view, command); },
        {.enabled = commands.IsEnabled(view, command), .checked = commands.IsChecked(view, command).value_or(false)});
    // The call above has just pushed the item, so back() is that one. With the command set,
    // MakePopupMenu passes it on to AppendAction.
    open_.back().submenu.back().command = command;
}

void MenuBuilder::Add(const WideString& text, std::function<void()> run, const MenuItemOptions& options) {
    open_.back().submenu.push_back({text, options.enabled, options.checked, std::move(run), {}});
}

void MenuBuilder::AddEdit(const WideString& text, std::function<Action()> make, const MenuItemOptions& options) {
    Add(
        text, [&view = view, make = std::move(make)] { view.ExecuteAction(make()); }, options);
}

void MenuBuilder::AddTable(std::span<const MenuRecord> table, const ToolItem& addTool) {
    for (const MenuRecord& record : table) {
        const auto command = static_cast<Command>(int{record.id});
        // A closing record has no text either, so this test must come before the one for
        // separators, or submenus would never be closed.
        if (record.id == MenuRecord::SubmenuId) {
            record.text ? BeginSubmenu(record.text) : EndSubmenu();
        } else if (!record.text) {
            AddSeparator();
        } else if (FindCommandRow(command)) {
            Add(command, record.text);
        } else if (addTool && record.id >= FirstToolCommand) {
            // For example, the id FirstToolCommand + 3 gives the tool with value 3.
            addTool(static_cast<Tool>(record.id - FirstToolCommand), record.text);
        }
    }
}

void MenuBuilder::AddSeparator() {
    MenuItems& items = open_.back().submenu;
    // The separator is marked as not enabled so that it does not count in EndSubmenu, where one
    // enabled item is enough to keep the whole submenu from being grey.
    if (!items.empty() && !EndsInSeparator(items)) items.push_back({.enabled = false});
}

void MenuBuilder::AddSubmenu(const WideString& text, const std::function<void()>& fill) {
    BeginSubmenu(text);
    fill();
    EndSubmenu();
}

// Adds nothing while the command is disabled. The command must have a row with a `fillMenu`
// function, as both are used unchecked.
void MenuBuilder::AddMenuOf(Command command, const WideString& text) {
    if (commands.IsEnabled(view, command)) AddSubmenu(text, [&] { FindCommandRow(command)->fillMenu(*this); });
}

// Looks only at the menu that is open now, not deeper. Grey single items and empty submenus stay.
void MenuBuilder::RemoveGreySubmenus() {
    std::erase_if(open_.back().submenu, [](const MenuItem& item) { return !item.submenu.empty() && !item.enabled; });
}

MenuItems MenuBuilder::Items() {
    return Trimmed(std::move(open_.front().submenu));
}

void MenuBuilder::BeginSubmenu(const WideString& text) {
    open_.push_back({.text = text});
}

void MenuBuilder::EndSubmenu() {
    MenuItem item = std::move(open_.back());
    open_.pop_back();
    item.submenu = Trimmed(std::move(item.submenu));
    // An empty submenu comes out grey, since any_of over nothing is false. Nested submenus were
    // closed earlier, so their own state is already settled.
    item.enabled = std::ranges::any_of(item.submenu, &MenuItem::enabled);
    open_.back().submenu.push_back(std::move(item));
}

}  // namespace varnelo
