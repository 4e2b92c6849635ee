/*
 * Keeps the toolbar's tabs and buttons and the state the user can change: which tab is current,
 * which tabs are hidden and which buttons are checked. SetTabs builds it all from constant records
 * and has to come first, since the other methods index or search the vector it fills. Lookups go
 * by command and return pointers or positions into that vector, so a later SetTabs makes them
 * stale. The model measures and draws nothing.
 */
#include "vesk/controls/toolbar_model.h"

#include <algorithm>
#include <utility>

#include "pictures/controls.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr ToolbarButtonRecord SuiteButton{toolbar_command::Suite, picture::Suite, L"Orvik Suite",
                                          L"Bekijk de andere producten die Orvik produceert"};

// Longer text is cut at LongestToolbarText characters, without an ellipsis.
WideString ToolbarText(std::wstring_view text) {
    return WideString(text.substr(0, LongestToolbarText));
}

// The order of the appended buttons matters. The layout puts what follows the divider at the right
// edge and takes the last button for the overflow button, so nothing may be added after it.
ToolbarTab MakeTab(const ToolbarTabRecord& record) {
    ToolbarTab tab;
    tab.command = record.command;
    tab.label = ToolbarText(record.label);
    for (const ToolbarButtonRecord& button : record.buttons) tab.buttons.emplace_back(button);
    tab.buttons.emplace_back(SuiteButton);
    tab.buttons.emplace_back(ToolbarButtonRecord{toolbar_command::Divider});
    ToolbarButton& overflow = tab.buttons.emplace_back(ToolbarButtonRecord{.tooltip = L"Toon de verborgen opties"});
    overflow.isOverflow = true;
    return tab;
}

}  // namespace

// The Divider command wins over the flags, and bit 1 makes a separator whatever else is set. The
// remaining bits combine: 14 gives Checkable, Radio and Split.
ToolbarButtonStyle ToolbarButtonStyleFromFlags(CommandId command, uint8_t flags) {
    using enum ToolbarButtonStyle;
    if (command == toolbar_command::Divider) return Divider;
    if (flags & 1) return Separator;
    constexpr uint8_t RadioBits = 6;
    constexpr std::pair<uint8_t, ToolbarButtonStyle> Bits[] = {
        {2, Checkable}, {RadioBits, Radio}, {8, Split}, {128, DropDown}};
    uint8_t style = 0;
    for (const auto& [bits, flag] : Bits) {
        // Radio needs both of its bits, so 2 alone is only Checkable, 6 is Checkable and Radio,
        // and 4 alone adds nothing.
        if ((flags & bits) == bits) style |= static_cast<uint8_t>(flag);
    }
    return style == 0 ? Plain : ToolbarButtonStyle(style);
}

ToolbarButton::ToolbarButton(const ToolbarButtonRecord& record)
    : command(record.command),
      secondCommand(record.secondCommand),
      picture(record.picture),
      label(ToolbarText(record.label)),
      tooltip(ToolbarText(record.tooltip)),
      style(command == toolbar_command::Divider ? ToolbarButtonStyle::Divider : record.style) {}

// Replaces the whole model. The menu tab comes first and has no buttons; it is current only when
// the table is empty.
void ToolbarModel::SetTabs(ToolbarTabTable table) {
    tabs_.assign(1, {});
    tabs_[MenuTab].label = L"Menu";
    tabs_[MenuTab].tooltip = Format(L"%s (%s)", L"Toon volledig menu", FormatKeyName(VK_MENU));
    for (const ToolbarTabRecord& record : table) tabs_.push_back(MakeTab(record));
    current_ = table.empty() ? MenuTab : MenuTab + 1;
}

bool ToolbarModel::SetCurrent(int index) {
    if (index <= MenuTab || index >= std::ssize(tabs_) || index == current_) return false;
    current_ = index;
    return true;
}

// Moves to the nearest visible tab on the right, or else on the left, never to the menu tab. With
// tabs 3 and 4 hidden and 3 current, the last of four, tab 2 becomes current. When no other tab is
// visible the hidden one stays current and the result is false.
bool ToolbarModel::LeaveHiddenTab() {
    const int hiddenTab = current_;
    for (int index = hiddenTab + 1; CurrentTab().hidden && index < std::ssize(tabs_); ++index) {
        if (!tabs_[index].hidden) current_ = index;
    }
    for (int index = hiddenTab - 1; CurrentTab().hidden && index > MenuTab; --index) {
        if (!tabs_[index].hidden) current_ = index;
    }
    return current_ != hiddenTab;
}

void ToolbarModel::SetTabHidden(int command, bool hidden) {
    const auto tab = std::ranges::find(tabs_, command, &ToolbarTab::command);
    if (tab == tabs_.end()) return;
    tab->hidden = hidden;
    // This does nothing while the current tab is visible, so showing a tab again does not bring
    // the user back to it.
    LeaveHiddenTab();
}

ToolbarButton* ToolbarModel::Find(ToolbarTab& tab, int command) {
    const auto found = std::ranges::find(tab.buttons, command, &ToolbarButton::command);
    return found == tab.buttons.end() ? nullptr : &*found;
}

const ToolbarButton* ToolbarModel::FindButton(int command, int tab) const {
    if (tab < 0 || tab >= std::ssize(tabs_)) return nullptr;
    // The cast only lets this const lookup share Find; the result is const again.
    return Find(const_cast<ToolbarTab&>(tabs_[tab]), command);
}

const ToolbarButton* ToolbarModel::FindButton(int command) const {
    const std::optional<ButtonPlace> place = FindButtonFrom(MenuTab, command);
    return place ? &tabs_[place->tab].buttons[place->button] : nullptr;
}

// Takes the first match in the given tab or a later one, without wrapping round to earlier tabs.
std::optional<ToolbarModel::ButtonPlace> ToolbarModel::FindButtonFrom(int tab, int command) const {
    if (tab < 0) return std::nullopt;
    for (; tab < std::ssize(tabs_); ++tab) {
        if (const ToolbarButton* button = FindButton(command, tab))
            return ButtonPlace{tab, static_cast<int>(button - tabs_[tab].buttons.data())};
    }
    return std::nullopt;
}

// The radio buttons of a tab form one group with at most one checked. Every check has to pass
// through here, because only the first checked one found is cleared.
void ToolbarModel::Check(ToolbarTab& tab, ToolbarButton& button, bool checked) {
    if (checked && button.Has(ToolbarButtonStyle::Radio)) {
        const auto isCheckedRadio = [](const ToolbarButton& other) {
            return other.Has(ToolbarButtonStyle::Radio) && other.checked;
        };
        const auto previous = std::ranges::find_if(tab.buttons, isCheckedRadio);
        if (previous != tab.buttons.end()) previous->checked = false;
    }
    button.checked = checked;
}

bool ToolbarModel::SetChecked(int command, bool checked) {
    bool changed = false;
    for (ToolbarTab& tab : tabs_) {
        ToolbarButton* button = Find(tab, command);
        if (!button) continue;
        // A radio button is cleared only by checking another one, so a request to uncheck it ends
        // the search.
        if (!button->Has(ToolbarButtonStyle::Checkable) || (button->Has(ToolbarButtonStyle::Radio) && !checked)) break;
        if (button->checked == checked) continue;
        Check(tab, *button, checked);
        changed = true;
    }
    return changed;
}

// The button must belong to the current tab, whose radio group is the one updated. A click on a
// checked radio button leaves it checked; other checkable buttons toggle.
void ToolbarModel::Click(ToolbarButton& button) {
    if (!button.Has(ToolbarButtonStyle::Checkable)) return;
    Check(CurrentTab(), button, button.Has(ToolbarButtonStyle::Radio) || !button.checked);
}

std::vector<ToolbarSearchEntry> ToolbarModel::SearchEntries() const {
    std::vector<ToolbarSearchEntry> entries;
    for (const ToolbarTab& tab : tabs_) {
        for (const ToolbarButton& button : tab.buttons) {
            if (button.hidden || button.isOverflow) continue;  // Lines stay, with their empty labels.
            // An entry that memory cannot hold is reported and left out; the others still go to the search.
            SurvivingAllocationFailure([&] {
                entries.push_back({button.command, button.label, button.tooltip, Format(L"Werkbalk - %s", tab.label)});
            });
        }
    }
    return entries;
}

}  // namespace vesk
