#include "vesk/window/menu.h"

#include <algorithm>
#include <cstdlib>

#include "vesk/core/system_info.h"
#include "vesk/graphics/picture.h"

namespace vesk {
namespace {

constexpr int VistaMajor = 6;

/// Items with an action get their ids from a range that no command uses. They must differ across submenus.
int NextActionId() {
    constexpr int FirstId = 0xE000;
    constexpr int IdCount = 0x1000;
    static int counter = 0;
    counter = (counter + 1) % IdCount;
    return FirstId + counter;
}

void AppendOwnedSubmenu(HMENU menu, const wchar_t* text, UniqueMenu submenu, UINT flags = 0) {
    if (AppendMenuW(menu, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(submenu.get()), text)) {
        std::ignore = submenu.release();
    }
}

void AppendCommand(HMENU menu, CommandId command, const WideString& text, const MenuItemOptions& options) {
    const UINT flags = MF_STRING | (options.enabled ? 0 : MF_GRAYED) | (options.checked ? MF_CHECKED : 0);
    AppendMenuW(menu, flags, command, text.c_str());
    SetMenuItemPicture(menu, command, options.picture);
}

/// Consumes records up to the end of the current submenu.
void AppendRecords(HMENU menu, std::span<const MenuRecord>& records, Shortcuts shortcuts) {
    while (!records.empty()) {
        const MenuRecord& record = records.front();
        records = records.subspan(1);
        if (record.id == MenuRecord::SubmenuId) {
            if (!record.text) return;
            UniqueMenu submenu(CreatePopupMenu());
            AppendRecords(submenu.get(), records, shortcuts);
            AppendOwnedSubmenu(menu, record.text, std::move(submenu));
        } else if (record.text) {
            // A negative id other than that of a submenu stands for its absolute value.
            const CommandId command = std::abs(int{record.id});
            AppendCommand(menu, command, MenuItemText(record.text, command, shortcuts), {.picture = record.picture});
        } else {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        }
    }
}

}  // namespace

void BuildMenuFromTable(HMENU menu, std::span<const MenuRecord> table, Shortcuts shortcuts) {
    AppendRecords(menu, table, shortcuts);
}

WideString MenuItemText(const WideString& text, CommandId command, Shortcuts shortcuts) {
    // An item with its key is written into a buffer of MAX_PATH characters, its end included.
    const auto key = FindShortcutKey(shortcuts, command);
    return key ? (text + L'\t' + FormatKeyName(*key)).substr(0, MAX_PATH - 1) : text;
}

void SetMenuItemPicture(HMENU menu, CommandId command, Picture picture) {
    // Wine draws item pictures over their texts; systems before Vista cannot draw them beside the texts.
    if (picture == Picture::None || IsRunningUnderWine() || CurrentOsVersion().major < VistaMajor) return;
    MENUITEMINFOW item = {sizeof item, MIIM_BITMAP};
    item.hbmpItem = PictureBitmap(picture, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    SetMenuItemInfoW(menu, command, FALSE, &item);

    // Pictures and check marks share one column.
    MENUINFO info = {sizeof info, MIM_STYLE};
    GetMenuInfo(menu, &info);
    info.dwStyle = (info.dwStyle & ~MNS_NOCHECK) | MNS_CHECKORBMP;
    SetMenuInfo(menu, &info);
}

void EnableMenuItems(HMENU menu, std::initializer_list<CommandId> commands, bool enable) {
    for (const CommandId command : commands) EnableMenuItem(menu, command, enable ? MF_ENABLED : MF_GRAYED);
}

bool ReplaceSubmenu(HMENU menu, CommandId id, UniqueMenu submenu) {
    MENUITEMINFOW item = {sizeof item, MIIM_SUBMENU};
    if (!GetMenuItemInfoW(menu, id, FALSE, &item)) return false;
    const HMENU previous = std::exchange(item.hSubMenu, submenu.get());
    if (!SetMenuItemInfoW(menu, id, FALSE, &item)) return false;
    std::ignore = submenu.release();
    // Some systems have destroyed it already.
    if (IsMenu(previous)) DestroyMenu(previous);
    return true;
}

PopupMenu::PopupMenu(Shortcuts shortcuts) : menu_(CreatePopupMenu()), shortcuts_(shortcuts) {}

PopupMenu& PopupMenu::AppendItem(CommandId command, const WideString& text, const MenuItemOptions& options) {
    AppendCommand(Handle(), command, MenuItemText(text, command, shortcuts_), options);
    return *this;
}

PopupMenu& PopupMenu::AppendAction(const WideString& text, std::function<void()> action,
                                   const MenuItemOptions& options) {
    return AppendAction(NextActionId(), text, std::move(action), options);
}

PopupMenu& PopupMenu::AppendAction(CommandId command, const WideString& text, std::function<void()> action,
                                   const MenuItemOptions& options) {
    actions_.push_back({static_cast<int>(command), std::move(action)});
    return AppendItem(command, text, options);
}

PopupMenu& PopupMenu::AppendSeparator() {
    AppendMenuW(Handle(), MF_SEPARATOR, 0, nullptr);
    return *this;
}

PopupMenu& PopupMenu::AppendTable(std::span<const MenuRecord> table) {
    BuildMenuFromTable(Handle(), table, shortcuts_);
    return *this;
}

void PopupMenu::TakeOver(PopupMenu& submenu) {
    std::ranges::move(submenu.actions_, std::back_inserter(actions_));
}

PopupMenu& PopupMenu::AppendSubmenu(const WideString& text, PopupMenu submenu, bool enabled) {
    TakeOver(submenu);
    AppendOwnedSubmenu(Handle(), text.c_str(), std::move(submenu.menu_), enabled ? 0 : MF_GRAYED);
    return *this;
}

PopupMenu& PopupMenu::InsertSubmenu(CommandId before, const WideString& text, PopupMenu submenu) {
    TakeOver(submenu);
    MENUITEMINFOW item = {sizeof item, MIIM_STRING | MIIM_SUBMENU | MIIM_ID};
    item.wID = before;
    item.hSubMenu = submenu.Handle();
    item.dwTypeData = const_cast<wchar_t*>(text.c_str());
    if (InsertMenuItemW(Handle(), before, FALSE, &item)) std::ignore = submenu.menu_.release();
    return *this;
}

void PopupMenu::SetItemBitmaps(CommandId command, HBITMAP checked, HBITMAP unchecked) {
    if (IsVistaOrLater()) SetMenuItemBitmaps(Handle(), command, MF_BYCOMMAND, unchecked, checked);
}

void PopupMenu::TrackAtScreenPoint(HWND owner, POINT point) const {
    const int choice = TrackPopupMenu(Handle(), TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, owner, nullptr);
    if (choice == 0) return;
    const auto action = std::ranges::find(actions_, choice, &Action::id);
    if (action == actions_.end()) return NativeWindow(owner).PostCommand(choice);
    const auto run = action->run;
    run();
}

void PopupMenu::TrackAtCursor(HWND owner) const {
    TrackAtScreenPoint(owner, GetCursorScreenPos());
}

void PopupMenu::TrackAtClientPoint(HWND owner, POINT point) const {
    const NativeWindow window = owner;
    TrackAtScreenPoint(owner, window.ToScreen({point.x, point.y + window.CaptionToolbarHeight()}));
}

void PopupMenu::TrackBelowItem(HWND owner, ItemId item) const {
    const ItemRect rect = NativeWindow(GetDlgItem(owner, item)).ScreenRect();
    TrackAtScreenPoint(owner, {rect.x, rect.Bottom()});
}

}  // namespace vesk
