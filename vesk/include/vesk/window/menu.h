#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <vector>

#include "vesk/core/unique_handle.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/keys.h"
#include "vesk/window/native_window.h"

namespace vesk {

/// One line of a menu table:
///
///     constexpr MenuRecord MainMenu[] = {
///         BeginSubmenu(L"&Bestand"), {Command::Open, L"&Open...", picture::Open}, MenuSeparator, ..., EndSubmenu};
struct MenuRecord {
    static constexpr int SubmenuId = -1;

    CommandId id;
    const wchar_t* text = nullptr;
    Picture picture = Picture::None;
};

inline constexpr MenuRecord MenuSeparator = {0};
inline constexpr MenuRecord EndSubmenu = {MenuRecord::SubmenuId};
constexpr MenuRecord BeginSubmenu(const wchar_t* text) {
    return {MenuRecord::SubmenuId, text};
}

/// Appends the table to a menu. Items show their shortcuts, and their pictures where the system can.
void BuildMenuFromTable(HMENU menu, std::span<const MenuRecord> table, Shortcuts shortcuts = {});

/// The text, followed by a tab and the key's name when the command has a shortcut.
WideString MenuItemText(const WideString& text, CommandId command, Shortcuts shortcuts);
void SetMenuItemPicture(HMENU menu, CommandId command, Picture picture);
void EnableMenuItems(HMENU menu, std::initializer_list<CommandId> commands, bool enable);
/// Destroys the submenu of the item with this id and attaches another.
[[nodiscard]] bool ReplaceSubmenu(HMENU menu, CommandId id, UniqueMenu submenu);

struct MenuItemOptions {
    bool enabled = true;
    bool checked = false;
    Picture picture = Picture::None;
};

/// A popup menu. The choice reaches the owner as WM_COMMAND, or runs the item's own action.
class PopupMenu {
public:
    /// The shortcuts must outlive the menu.
    explicit PopupMenu(Shortcuts shortcuts = {});

    HMENU Handle() const { return menu_.get(); }
    int Count() const { return GetMenuItemCount(Handle()); }
    /// Gives the handle up, for a menu that becomes part of another.
    UniqueMenu Release() && { return std::move(menu_); }

    PopupMenu& AppendItem(CommandId command, const WideString& text, const MenuItemOptions& options = {});
    /// An item without a command; its action runs once the menu has closed.
    PopupMenu& AppendAction(const WideString& text, std::function<void()> action, const MenuItemOptions& options = {});
    /// The same under a command's id, which the choice then runs in place of the WM_COMMAND.
    PopupMenu& AppendAction(CommandId command, const WideString& text, std::function<void()> action,
                            const MenuItemOptions& options = {});
    PopupMenu& AppendSeparator();
    PopupMenu& AppendTable(std::span<const MenuRecord> table);
    PopupMenu& AppendSubmenu(const WideString& text, PopupMenu submenu, bool enabled = true);
    /// Inserts before the item with this command; the submenu's own item gets the same id.
    PopupMenu& InsertSubmenu(CommandId before, const WideString& text, PopupMenu submenu);
    /// The caller keeps the bitmaps alive. Ignored where the system cannot show them.
    void SetItemBitmaps(CommandId command, HBITMAP checked, HBITMAP unchecked);

    // Each returns when the menu has closed.
    void TrackAtCursor(HWND owner) const;
    void TrackAtScreenPoint(HWND owner, POINT point) const;
    /// The point is measured from below the owner's caption toolbar.
    void TrackAtClientPoint(HWND owner, POINT point) const;
    void TrackBelowItem(HWND owner, ItemId item) const;

private:
    struct Action {
        int id;
        std::function<void()> run;
    };

    void TakeOver(PopupMenu& submenu);

    UniqueMenu menu_;
    Shortcuts shortcuts_;
    std::vector<Action> actions_;
};

}  // namespace vesk
