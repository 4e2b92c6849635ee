#include "vesk/controls/tabbed_toolbar.h"

#include <algorithm>
#include <ranges>

#include "toolbar_painter.h"
#include "vesk/core/settings.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window.h"

namespace vesk {

void TabbedToolbar::Create(Window& owner, ToolbarTabTable table) {
    menuBar_ = owner.GetMenu();
    model_.SetTabs(table);
    LOGFONTW font = owner.FontDescription();
    font_.reset(CreateFontIndirectW(&font));
    font.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    measuringFont_.reset(CreateFontIndirectW(&font));
    textWidths_.clear();
    metrics_ = ToolbarMetrics(owner.CharsToPixels({1, 1}));
    if (IsFirstRun()) emphasisedTab_ = model_.CurrentIndex();
    PaintedControl::Create(owner, ControlId, WS_VISIBLE | WS_TABSTOP);
    Arrange();
}

bool TabbedToolbar::IsFirstRun() const {
    return ReadSettingInt(sections::Settings, L"Runs", 0) == 0 && model_.Tabs().size() > 1;
}

void TabbedToolbar::Arrange() {
    const TextWidthFunction textWidth = [this](std::wstring_view text) {
        auto known = textWidths_.find(text);
        if (known == textWidths_.end())
            known = textWidths_.emplace(text, MeasureTextExtent(measuringFont_.get(), text).cx).first;
        return known->second;
    };
    const int shareWidth = ShareRowWidth(metrics_.helpSize, metrics_.smallGap);
    row_ = LayOutTabRow(model_.Tabs(), Width(), {collapsible_, beta_, shareWidth, sharesWanted_}, metrics_, textWidth);
    for (ToolbarTab& tab : model_.Tabs()) LayOutButtons(tab.buttons, Width(), metrics_, textWidth);
    // A button that has lost its place to the overflow menu is no longer under the mouse, nor pressed.
    const auto lostItsPlace = [this](ToolbarTarget target) {
        const bool onButton =
            target.kind == ToolbarTarget::Kind::Button || target.kind == ToolbarTarget::Kind::DropPart;
        return onButton && !model_.CurrentTab().buttons[target.index].shown;
    };
    if (lostItsPlace(pressed_)) pressed_ = {};
    if (lostItsPlace(hot_)) SetHot({});
    InvalidateAll();
}

void TabbedToolbar::Draw(DeviceContext& context) {
    // A hidden tab made current is passed over here, without a command to the owner.
    if (model_.LeaveHiddenTab()) hot_ = pressed_ = {};
    const SelectedObject font(context.Dc(), font_.get());
    const ToolbarTarget shownPressed = pressed_ == hot_ ? pressed_ : ToolbarTarget{};
    PaintToolbar(context, {model_, metrics_, row_, Width(), IsCollapsed(), emphasisedTab_, hot_, shownPressed});
}

void TabbedToolbar::SetShortcuts(Shortcuts shortcuts) {
    // Backwards, so that the first of a command's keys is the one that stays.
    for (const Shortcut& shortcut : shortcuts | std::views::reverse) {
        model_.Set(shortcut.command, &ToolbarButton::shortcut, shortcut.key);
        model_.Set(shortcut.command, &ToolbarButton::shortcutName, FormatKeyName(shortcut.key));
    }
}

void TabbedToolbar::SetBeta(bool beta) {
    beta_ = beta;
    Arrange();
}

void TabbedToolbar::SetButtonSecondCommand(CommandId command, CommandId second) {
    // Unlike the other settings, this one reaches every button of the command, not only each tab's first.
    model_.SetEvery<int>(command, &ToolbarButton::secondCommand, second);
}

void TabbedToolbar::SetButtonHidden(CommandId command, bool hidden) {
    model_.Set(command, &ToolbarButton::hidden, hidden);
    Arrange();
}

void TabbedToolbar::SetButtonDisabled(CommandId command, bool disabled) {
    if (model_.Set(command, &ToolbarButton::greyed, disabled)) InvalidateAll();
}

void TabbedToolbar::SetButtonChecked(CommandId command, bool checked) {
    if (model_.SetChecked(command, checked)) InvalidateAll();
}

void TabbedToolbar::SetButtonImage(CommandId command, Picture picture) {
    if (model_.Set(command, &ToolbarButton::picture, picture)) InvalidateAll();
}

bool TabbedToolbar::IsButtonChecked(CommandId command) const {
    const ToolbarButton* button = model_.FindButton(command);
    return button && button->checked;
}

bool TabbedToolbar::IsButtonShown(CommandId command) const {
    const ToolbarButton* button = model_.FindButton(command);
    return button && button->shown;
}

std::optional<TabbedToolbar::ButtonTexts> TabbedToolbar::GetButtonTexts(CommandId command) const {
    const ToolbarButton* button = model_.FindButton(command);
    if (!button) return std::nullopt;
    return ButtonTexts{button->label, button->tooltip, button->picture};
}

void TabbedToolbar::SelectTab(int index) {
    InvalidateAll();
    // The Menu tab is never current: held down with the mouse, it opens the menu instead.
    if (constexpr ToolbarTarget menuTab{ToolbarTarget::Kind::Tab, ToolbarModel::MenuTab};
        index == ToolbarModel::MenuTab && pressed_ == menuTab)
        return OpenMenuOf(menuTab);
    if (!model_.SetCurrent(index)) return;
    hot_ = pressed_ = {};  // They count the buttons of the old tab.
    SendCommandToParent(model_.CurrentTab().command);
}

void TabbedToolbar::SetTabHidden(CommandId tabCommand, bool hidden) {
    model_.SetTabHidden(tabCommand, hidden);
    hot_ = pressed_ = {};
    Arrange();
}

ItemRect TabbedToolbar::Layout(const ItemRect& area, std::optional<SIZE> client) {
    constexpr int SmallestFullSize = 400;  // Vertical dialog units.
    if (Owner()) metrics_ = ToolbarMetrics(Owner()->CharsToPixels({1, 1}));
    const SIZE whole = client.value_or(SIZE{area.width, area.height});
    collapsible_ = std::min(whole.cx, whole.cy) < metrics_.Y(SmallestFullSize);
    const int height = metrics_.tabRowHeight + (IsCollapsed() ? 0 : metrics_.buttonAreaHeight);
    Move({area.x, area.y, area.width, height});
    Arrange();
    return {area.x, area.y + height, area.width, area.height - height};
}

void TabbedToolbar::ToggleCollapsed() {
    if (collapsible_) collapsed_ = !collapsed_;
}

void TabbedToolbar::ShowShareIcons(bool show) {
    sharesWanted_ = show;
    SetHot({});
    Arrange();
}

std::optional<ItemRect> TabbedToolbar::GetButtonAnchor(CommandId command) const {
    const ToolbarButton* button = model_.FindButton(command, CurrentTab());
    if (!button || !Exists()) return std::nullopt;
    const ItemRect place = ItemRect::From(button->rect);
    const ItemRect toolbar = RectInParent();
    return ItemRect{toolbar.x + place.x + 1, toolbar.y - Owner()->CaptionToolbarHeight() + metrics_.tabRowHeight,
                    place.width, IsCollapsed() ? 0 : metrics_.buttonAreaHeight};
}

void TabbedToolbar::ShowButtonCallout(CommandId command, const WideString& text) {
    const ToolbarButton* button = model_.FindButton(command, CurrentTab());
    if (!button || button->hidden || !Exists()) return;
    if (!button->shown) button = &model_.CurrentTab().buttons.back();
    if (!button->shown) return;
    // The balloon points at the middle of the button area, below the button but clear of the toolbar's right end.
    constexpr int RightMargin = 4;  // Horizontal dialog units.
    const int x =
        std::min(static_cast<int>(button->rect.left + button->rect.right) / 2, Width() - metrics_.X(RightMargin));
    Owner()->GetBalloon().Show(Handle(), {text}, ItemRect{x, metrics_.tabRowHeight, 0, metrics_.buttonAreaHeight});
}

}  // namespace vesk
