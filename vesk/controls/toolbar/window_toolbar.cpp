#include "vesk/controls/window_toolbar.h"

#include <ranges>

#include "pictures/controls.h"
#include "toolbar_painter.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/menu.h"
#include "vesk/window/tooltips.h"

namespace vesk {
namespace {

constexpr int ImageSize = 24;     // Pixels at 96 dpi.
constexpr int ButtonHeight = 30;  // Dialog units.
constexpr int MoreWidth = 12;
// The stretched placeholder that pushes what follows to the right; it never sends a command.
constexpr int SpacerCommand = toolbar_command::Divider;

/// The system toolbar's style for a button: its own bits mean what the flags of a button record mean.
BYTE SystemButtonStyle(const ToolbarButton& button) {
    using enum ToolbarButtonStyle;
    if (button.IsLine()) return BTNS_SEP;
    BYTE style = BTNS_BUTTON;
    if (button.Has(Checkable)) style |= button.Has(Radio) ? BTNS_CHECKGROUP : BTNS_CHECK;
    if (button.Has(Split)) style |= BTNS_DROPDOWN;
    if (button.Has(DropDown)) style |= BTNS_WHOLEDROPDOWN;
    return style;
}

}  // namespace

void WindowToolbar::Create(Window& owner, std::span<const ToolbarButtonRecord> buttons, Shortcuts shortcuts) {
    owner_ = &owner;
    items_.clear();
    measured_ = false;
    shortcuts_.assign(shortcuts.begin(), shortcuts.end());
    shortcuts_.push_back({VK_F1, IDHELP});
    toolbar_ = owner.CreateChildControl(
        ControlId, TOOLBARCLASSNAMEW, {},
        WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN);
    toolbar_.Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    toolbar_.Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    const int size = owner.ScaleForDpi(ImageSize);
    images_.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1));
    disabledImages_.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 1));
    toolbar_.Send(TB_SETIMAGELIST, 0, images_.get());
    toolbar_.Send(TB_SETDISABLEDIMAGELIST, 0, disabledImages_.get());
    for (const ToolbarButtonRecord& button : buttons) Add(button);
    HookOwner();
}

void WindowToolbar::HookOwner() {
    handlers_.Clear();
    handlers_ += owner_->OnClick(toolbar_command::More, [this] { ShowMoreMenu(); });
    handlers_ += owner_->OnNotify<NMCUSTOMDRAW>(ControlId, NM_CUSTOMDRAW, [this](NMCUSTOMDRAW& draw) {
        DeviceContext context(draw.hdc);
        if (draw.dwDrawStage == CDDS_PREPAINT) {
            RECT area = toolbar_.ClientRect().ToRect();
            area.bottom -= 1;
            PaintButtonAreaBackground(context, area, IsWindows8OrLater());
        }
        return owner_->Reply(CDRF_DODEFAULT);
    });
    handlers_ += owner_->OnNotify<NMTBGETINFOTIPW>(ControlId, TBN_GETINFOTIPW, [this](NMTBGETINFOTIPW& tip) {
        const auto item = std::ranges::find(items_, tip.iItem, &Item::command);
        if (item != items_.end()) CopyToBuffer({tip.pszText, static_cast<size_t>(tip.cchTextMax)}, item->tooltip);
        return Handled;
    });
    handlers_ += owner_->OnNotify<NMTOOLBARW>(ControlId, TBN_DRAGOUT, [this](NMTOOLBARW& dragged) {
        toolbar_.Send(TB_PRESSBUTTON, dragged.iItem, FALSE);
        return Handled;
    });
    handlers_ += owner_->OnMessage(WM_THEMECHANGED, [this](WPARAM, LPARAM) {
        if (measured_) Layout(toolbar_.RectInParent());
        return NotHandled;
    });
}

WideString WindowToolbar::WithShortcut(const WideString& text, CommandId command) const {
    constexpr size_t LongestText = 259;  // Characters, in tooltips and menu items alike.
    return (text.ends_with(L')') ? text : KeyedTooltipText(text, command, shortcuts_)).substr(0, LongestText);
}

void WindowToolbar::Add(const ToolbarButtonRecord& record, bool hidden) {
    const ToolbarButton source(record);
    const Item& item = items_.emplace_back(Item{source.IsLine() ? 0 : source.command, source.label,
                                                WithShortcut(source.tooltip, source.command), source.IsLine()});
    TBBUTTON button{};
    button.idCommand = item.command;
    button.iBitmap = item.isSeparator ? 0 : I_IMAGENONE;
    button.iString = item.label.empty() ? -1 : reinterpret_cast<INT_PTR>(item.label.c_str());
    button.fsStyle = SystemButtonStyle(source);
    button.fsState = (item.command == SpacerCommand ? 0 : TBSTATE_ENABLED) | (hidden ? TBSTATE_HIDDEN : 0);
    if (record.picture != Picture::None) {
        const int size = owner_->ScaleForDpi(ImageSize);
        button.iBitmap = ImageList_AddIcon(images_.get(), PictureIcon(record.picture, size, size));
        ImageList_AddIcon(disabledImages_.get(), PictureIcon(record.picture, size, size, PictureLook::Greyed));
    }
    toolbar_.Send(TB_ADDBUTTONSW, 1, &button);
}

void WindowToolbar::AddSuiteButton() {
    Add({toolbar_command::Suite, picture::WindowToolbarSuite, L"Suite", L"Open de Orvik Suite"});
}

void WindowToolbar::AddSpacer() {
    Add(ToolbarSeparator);
    items_.push_back(Item{SpacerCommand, {}, {}, false});
    TBBUTTON button{};
    button.idCommand = SpacerCommand;
    button.iBitmap = I_IMAGENONE;
    button.iString = -1;
    button.fsStyle = BTNS_BUTTON;
    toolbar_.Send(TB_ADDBUTTONSW, 1, &button);
}

void WindowToolbar::AddHelpButton() {
    AddSpacer();
    Add({IDHELP, picture::WindowToolbarHelp, L"Help", L"Toon de handleiding (F1)"});
}

void WindowToolbar::AddMoreButton() {
    Add({toolbar_command::More, picture::ToolbarMore, {}, L"Meer...", ToolbarButtonStyle::Checkable}, true);
}

void WindowToolbar::EnableButton(CommandId command, bool enable) const {
    toolbar_.Send(TB_ENABLEBUTTON, static_cast<int>(command), enable);
}

bool WindowToolbar::IsOrdinary(int index) const {
    const Item& item = items_[index];
    return !item.isSeparator && item.command != SpacerCommand && item.command != toolbar_command::More;
}

bool WindowToolbar::IsHidden(int index) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    toolbar_.Send(TB_GETBUTTONINFOW, index, &info);
    return (info.fsState & TBSTATE_HIDDEN) != 0;
}

int WindowToolbar::ShownWidth(int index) const {
    RECT rect{};
    return !IsHidden(index) && toolbar_.Send(TB_GETITEMRECT, index, &rect) ? rect.right - rect.left : 0;
}

void WindowToolbar::SizeButtons() {
    // Every button takes the width of the widest label, within what the labels need.
    int narrowest = 0;
    int widest = 0;
    for (int index = 0; index < std::ssize(items_); ++index) {
        const int width = IsOrdinary(index) ? ShownWidth(index) : 0;
        if (width == 0) continue;
        narrowest = narrowest == 0 ? width : std::min(narrowest, width);
        widest = std::max(widest, width);
    }
    if (widest == 0) widest = narrowest = LOWORD(toolbar_.Send(TB_GETBUTTONSIZE));
    toolbar_.Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(widest, owner_->DluToPixelsY(ButtonHeight)));
    toolbar_.Send(TB_SETBUTTONWIDTH, 0, MAKELPARAM(narrowest, widest));
}

void WindowToolbar::MeasureItems() {
    // A shown button counts as wide as it stands; one that the layout hid, as wide as it was then; one that its
    // window hid, not at all, so the layout leaves it alone.
    for (int index = 0; index < std::ssize(items_); ++index) {
        Item& item = items_[index];
        if (item.command == SpacerCommand || item.command == toolbar_command::More) continue;
        if (!IsHidden(index)) {
            item.width = ShownWidth(index);
            item.crowdedOut = false;
        } else if (!item.crowdedOut) {
            item.width = 0;
        }
    }
}

void WindowToolbar::SetItemState(int index, bool hidden, int width) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    toolbar_.Send(TB_GETBUTTONINFOW, index, &info);
    info.fsState = hidden ? info.fsState | TBSTATE_HIDDEN : info.fsState & ~TBSTATE_HIDDEN;
    if (width > 0) info.dwMask |= TBIF_SIZE;
    info.cx = static_cast<WORD>(width);
    toolbar_.Send(TB_SETBUTTONINFOW, index, &info);
}

void WindowToolbar::Fit(int width) {
    MeasureItems();
    int spare = width;
    for (const Item& item : items_) spare -= item.width;
    const int moreWidth = owner_->DluToPixelsX(MoreWidth);
    const bool showsMore = spare < 0 && !IsRunningUnderWine();
    if (showsMore) spare -= moreWidth;

    // The suite button goes first, then the others from the right.
    for (const bool suitePass : {true, false}) {
        for (Item& item : items_ | std::views::reverse) {
            if ((item.command == toolbar_command::Suite) != suitePass || item.width == 0) continue;
            item.crowdedOut = spare < 0;
            if (item.crowdedOut) spare += item.width;
        }
    }
    for (int index = 0; index < std::ssize(items_); ++index) {
        const Item& item = items_[index];
        if (item.command == SpacerCommand) {
            SetItemState(index, spare < 1, spare);
        } else if (item.command == toolbar_command::More) {
            SetItemState(index, !showsMore, moreWidth);
        } else if (item.width > 0) {
            SetItemState(index, item.crowdedOut);
        }
    }
}

ItemRect WindowToolbar::Layout(const ItemRect& area) {
    constexpr int VerticalPadding = 2;
    if (!std::exchange(measured_, true)) SizeButtons();
    const int height = HIWORD(toolbar_.Send(TB_GETBUTTONSIZE)) + 2 * VerticalPadding;
    toolbar_.Move({area.x, area.y, area.width, height});
    Fit(area.width);
    toolbar_.InvalidateAll();
    return {area.x, area.y + height, area.width, area.height - height};
}

std::vector<int> WindowToolbar::CrowdedOutCommands() const {
    std::vector<int> commands;
    for (const Item& item : items_) {
        if (item.crowdedOut && !item.isSeparator) commands.push_back(item.command);
    }
    return commands;
}

void WindowToolbar::ShowMoreMenu() {
    PopupMenu menu;
    for (const Item& item : items_) {
        if (!item.crowdedOut) continue;
        if (!item.isSeparator) {
            const bool enabled = toolbar_.Send(TB_ISBUTTONENABLED, item.command);
            menu.AppendItem(item.command, WithShortcut(item.label, item.command), {.enabled = enabled});
        } else if (menu.Count() > 0) {
            menu.AppendSeparator();
        }
    }
    RECT button{};
    toolbar_.Send(TB_GETRECT, toolbar_command::More, &button);
    const POINT corner = toolbar_.ToScreen({button.right, button.bottom});
    TrackPopupMenu(menu.Handle(), TPM_RIGHTALIGN, corner.x, corner.y, 0, *owner_, nullptr);
    toolbar_.Send(TB_CHECKBUTTON, toolbar_command::More, FALSE);
}

}  // namespace vesk
