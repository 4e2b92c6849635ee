#include "vesk/controls/tabbed_toolbar.h"

#include "vesk/core/format.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

using Kind = ToolbarTarget::Kind;

constexpr ToolbarTarget MenuTabTarget{Kind::Tab, ToolbarModel::MenuTab};

// The click that closes a popup stays in the queue and arrives as soon as the popup has gone; a press this soon after
// a close is taken for it. Tick counts, shared by every toolbar of the program.
constexpr DWORD ClosingClickTicks = 2;
DWORD popupClosedAt = 0;  // The Menu popup or a drop-down button's menu; also set as the Menu tab is pressed.
DWORD overflowClosedAt = 0;

bool IsClosingClick(DWORD closedAt) {
    return GetTickCount() - closedAt < ClosingClickTicks;
}

WideString WithKeyName(const WideString& text, const WideString& keyName) {
    return keyName.empty() ? text : Format(L"%s (%s)", text, keyName);
}

/// An item of a menu bar with everything about it. Its submenu stays the bar's.
struct MenuBarItem {
    MenuBarItem(HMENU menu, int position) {
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA | MIIM_BITMAP;
        info.dwTypeData = text;
        info.cch = static_cast<UINT>(std::size(text));
        GetMenuItemInfoW(menu, position, TRUE, &info);
    }
    MenuBarItem(const MenuBarItem&) = delete;

    MENUITEMINFOW info{};
    wchar_t text[MaxShortTextLength + 1] = {};
};

}  // namespace

ItemRect TabbedToolbar::TargetRect(ToolbarTarget target) const {
    switch (target.kind) {
        case Kind::Tab:
            return ItemRect::From(model_.Tabs()[target.index].rect);
        case Kind::Button:
        case Kind::DropPart: {
            const ToolbarButton& button = model_.CurrentTab().buttons[target.index];
            if (!button.shown || button.IsLine() || IsCollapsed()) return {};
            const int dropWidth = button.Has(ToolbarButtonStyle::Split) ? metrics_.dropPartWidth : 0;
            const int split = button.rect.right - dropWidth;
            if (target.kind == Kind::DropPart) return {split, button.rect.top, dropWidth, metrics_.buttonAreaHeight};
            return {button.rect.left, button.rect.top, split - button.rect.left, metrics_.buttonAreaHeight};
        }
        case Kind::ShareIcon:
            return ItemRect::From(ShareIconRect(row_.share, target.index, metrics_.smallGap));
        case Kind::Beta:
            return ItemRect::From(row_.beta);
        case Kind::Help:
            return ItemRect::From(row_.help);
        case Kind::HelpMenu:
            return ItemRect::From(row_.helpMenu);
        case Kind::Collapse: {
            // As wide as the labelled form even when only the picture shows.
            if (IsRectEmpty(&row_.collapse)) return {};
            const int size = metrics_.helpSize;
            return {row_.collapse.left, (metrics_.tabRowHeight - size) / 2, metrics_.labelledCollapseWidth, size};
        }
        default:
            return {};
    }
}

ToolbarTarget TabbedToolbar::HitTest(POINT point) const {
    const size_t buttons = model_.CurrentTab().buttons.size();
    const std::pair<Kind, size_t> candidates[] = {{Kind::Tab, point.x < row_.tabSpace ? model_.Tabs().size() : 0},
                                                  {Kind::Button, buttons},
                                                  {Kind::DropPart, buttons},
                                                  {Kind::ShareIcon, ShareIcons().size()},
                                                  {Kind::Beta, 1},
                                                  {Kind::Help, 1},
                                                  {Kind::HelpMenu, 1},
                                                  {Kind::Collapse, 1}};
    for (const auto& [kind, count] : candidates) {
        for (int index = 0; index < static_cast<int>(count); ++index) {
            if (TargetRect({kind, index}).Contains(point)) return {kind, index};
        }
    }
    return {};
}

WideString TabbedToolbar::TooltipOf(ToolbarTarget target) const {
    switch (target.kind) {
        case Kind::Tab:
            return model_.Tabs()[target.index].tooltip;
        case Kind::Button:
        case Kind::DropPart: {
            const ToolbarButton& button = model_.CurrentTab().buttons[target.index];
            return WithKeyName(button.tooltip, button.shortcutName);
        }
        case Kind::ShareIcon:
            return WideString(ShareIcons()[target.index].text);
        case Kind::Beta:
            return L"Dit is een nieuwe bétaversie van Varnelo. Klik om meer te weten of problemen te melden.";
        case Kind::Help:
            return WithKeyName(L"Toon de programma help-pagina's", FormatKeyName(VK_F1));
        case Kind::HelpMenu:
            return L"Toon het helpmenu";
        case Kind::Collapse:
            return collapsed_ ? L"Werkbalk uitbreiden" : L"Werkbalk samenvouwen";
        default:
            return {};
    }
}

void TabbedToolbar::SetHot(ToolbarTarget target) {
    if (target == hot_) return;
    hot_ = target;
    InvalidateAll();
    Owner()->AddTooltip(ControlId, TooltipOf(target));
}

/// A release slightly outside a pressed tab still counts.
bool TabbedToolbar::IsStillOn(ToolbarTarget target, POINT point) const {
    const int margin = target.kind == Kind::Tab ? metrics_.character.cx : 0;
    return TargetRect(target).Inset(-margin, -margin).Contains(point);
}

void TabbedToolbar::OnMouseMove(POINT point) {
    if (pressed_.kind == Kind::None) {
        ToolbarTarget target = HitTest(point);
        // The current tab is never hot, and a button turns hot only while no mouse button is held.
        const bool onButton = target.kind == Kind::Button || target.kind == Kind::DropPart;
        if ((onButton && GetKeyState(VK_LBUTTON) < 0) || target == ToolbarTarget{Kind::Tab, CurrentTab()}) target = {};
        SetHot(target);
    } else {
        SetHot(IsStillOn(pressed_, point) ? pressed_ : ToolbarTarget{});
    }
}

bool TabbedToolbar::OpensMenu(ToolbarTarget target) const {
    if (target.kind != Kind::Button) return target.kind == Kind::DropPart || target.kind == Kind::HelpMenu;
    const ToolbarButton& button = model_.CurrentTab().buttons[target.index];
    return button.isOverflow || button.Has(ToolbarButtonStyle::DropDown);
}

void TabbedToolbar::OnLButtonDown(POINT point) {
    const ToolbarTarget target = HitTest(point);
    if (target.kind == Kind::None) return;
    // The click that closed a popup must neither open the Menu popup again nor press a button.
    const bool closingClick = IsClosingClick(popupClosedAt);
    if (target == MenuTabTarget) {
        if (closingClick) return;
        popupClosedAt = GetTickCount();
    }
    if (closingClick && (target.kind == Kind::Button || target.kind == Kind::DropPart)) return;
    if (target.kind == Kind::Beta) return PostCommandToParent(toolbar_command::Beta);
    if (OpensMenu(target)) return OpenMenuOf(target);
    if (target.kind == Kind::Tab && IsFirstRun()) emphasisedTab_ = -1;
    // A button or a share icon holds the mouse until the release; a pressed tab or element is forgotten when the mouse
    // leaves the toolbar.
    if (target.kind == Kind::Button || target.kind == Kind::ShareIcon) SetCapture(Handle());
    SetHot(target);
    pressed_ = target;
    InvalidateAll();
}

void TabbedToolbar::OnLButtonUp(POINT point) {
    const ToolbarTarget pressed = pressed_;
    if (GetCapture() == Handle()) ReleaseCapture();
    OnCaptureLost();
    if (IsStillOn(pressed, point)) return Activate(pressed);
    // A folded toolbar unfolds on a release over any tab but the Menu tab, wherever the press was.
    const ToolbarTarget released = HitTest(point);
    if (IsCollapsed() && released.kind == Kind::Tab && released != MenuTabTarget)
        PostCommandToParent(toolbar_command::ToggleCollapsed);
}

void TabbedToolbar::OnMouseEnter() {
    if (pressed_.kind == Kind::Tab && !menuOpen_) pressed_ = {};
}

void TabbedToolbar::OnMouseLeave() {
    if (GetCapture() == Handle() || menuOpen_) return;
    pressed_ = {};
    SetHot({});
}

void TabbedToolbar::OnCaptureLost() {
    pressed_ = {};
    InvalidateAll();
}

void TabbedToolbar::OnRButtonDown(POINT point) {
    if (HitTest(point).kind == Kind::ShareIcon) ShowShareMenu(point);
}

void TabbedToolbar::Activate(ToolbarTarget target) {
    switch (target.kind) {
        case Kind::Tab:
            if (target == MenuTabTarget) return OpenMenuOf(target);
            if (IsCollapsed()) PostCommandToParent(toolbar_command::ToggleCollapsed);
            return SelectTab(target.index);
        case Kind::Button: {
            ToolbarButton& button = model_.CurrentTab().buttons[target.index];
            model_.Click(button);
            if (button.command > 0) PostCommandToParent(button.command);
            return;
        }
        case Kind::ShareIcon:
            return SendCommandToParent(ShareIcons()[target.index].command);
        case Kind::Help:
            return Owner()->OnHelp();
        case Kind::Collapse:
            return PostCommandToParent(toolbar_command::ToggleCollapsed);
        default:
            return;
    }
}

/// The target looks pressed for as long as its menu is open.
void TabbedToolbar::OpenMenuOf(ToolbarTarget target) {
    SetHot({});
    hot_ = pressed_ = target;
    InvalidateAll();
    UpdateWindow(Handle());
    menuOpen_ = true;
    if (target == MenuTabTarget) {
        ShowMenuPopup();
        popupClosedAt = GetTickCount();
    } else if (target.kind == Kind::HelpMenu) {
        ShowHelpMenu();
    } else if (const ToolbarButton& button = model_.CurrentTab().buttons[target.index]; button.isOverflow) {
        ShowOverflowMenu();
    } else {
        // The owner shows the button's menu and returns when it has closed.
        SendCommandToParent(target.kind == Kind::DropPart ? button.secondCommand : button.command);
        popupClosedAt = GetTickCount();
    }
    menuOpen_ = false;
    hot_ = pressed_ = {};
    InvalidateAll();
}

void TabbedToolbar::Track(HMENU menu, POINT point, UINT alignment) const {
    const POINT onScreen = ToScreen(point);
    TrackPopupMenu(menu, alignment | TPM_RIGHTBUTTON, onScreen.x, onScreen.y, 0, Parent(), nullptr);
}

int TabbedToolbar::MenuRightEnd() const {
    return Width() - (row_.collapse.right - row_.collapse.left);
}

void TabbedToolbar::ShowMenuPopup() {
    Parent().Send(WM_INITMENU, menuBar_);
    const PopupMenu popup;
    for (int position = 0; position < GetMenuItemCount(menuBar_); ++position) {
        const MenuBarItem item(menuBar_, position);
        if (item.text[0] && item.info.wID != toolbar_command::Beta)
            InsertMenuItemW(popup.Handle(), popup.Count(), TRUE, &item.info);
    }
    Track(popup.Handle(), {TargetRect(MenuTabTarget).x, metrics_.tabRowHeight - 1}, TPM_LEFTALIGN);
    while (popup.Count() > 0) RemoveMenu(popup.Handle(), 0, MF_BYPOSITION);  // Before it destroys the bar's submenus.
    altArmed_ = GetKeyState(VK_MENU) >= 0;  // The Alt press that closed the menu must not open it again.
}

void TabbedToolbar::ShowHelpMenu() const {
    for (int position = 0; position < GetMenuItemCount(menuBar_); ++position) {
        const MenuBarItem item(menuBar_, position);
        if (std::wstring_view(item.text) != L"&Help") continue;
        return Track(item.info.hSubMenu, {MenuRightEnd(), metrics_.tabRowHeight}, TPM_RIGHTALIGN);
    }
}

void TabbedToolbar::ShowOverflowMenu() const {
    PopupMenu menu;
    for (const ToolbarButton* button : OverflowItems(model_.CurrentTab().buttons)) {
        if (!button) {
            menu.AppendSeparator();
            continue;
        }
        const bool split = button->Has(ToolbarButtonStyle::Split);
        WideString text = split ? button->label + L"..." : button->label;
        if (!button->shortcutName.empty()) text += L'\t' + button->shortcutName;
        const bool opensSecond = split && !button->Has(ToolbarButtonStyle::DropDown);
        menu.AppendItem(opensSecond ? button->secondCommand : button->command, text, {.checked = button->checked});
    }
    if (menu.Count() == 0 || IsClosingClick(overflowClosedAt)) return;
    Track(menu.Handle(), {MenuRightEnd(), Height()}, TPM_RIGHTALIGN);
    overflowClosedAt = GetTickCount();
}

void TabbedToolbar::ShowShareMenu(POINT point) {
    // Hiding and showing the icons greys whichever of the two the row already is.
    const PopupMenu menu = BuildShareMenu(sharesWanted_);
    SetHot({});
    Track(GetSubMenu(menu.Handle(), 0), point, TPM_LEFTALIGN);
}

bool TabbedToolbar::PreTranslateMessage(const MSG& message) {
    const bool keyUp = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (!Exists() || (!keyUp && message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) return false;
    if (GetCapture() == Handle()) return true;
    if (keyUp && message.wParam == VK_APPS && !IsRectEmpty(&row_.share)) {
        ShowShareMenu({row_.share.left, row_.share.top});
        return true;
    }
    const bool altTapped = message.message == WM_SYSKEYUP && message.wParam == VK_MENU;
    if (std::exchange(altArmed_, true) && altTapped) OpenMenuOf(MenuTabTarget);
    return altTapped;
}

}  // namespace vesk
