#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vesk/core/flags.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/item_id.h"
#include "vesk/window/keys.h"

namespace vesk {

/// The commands of the buttons and elements that the toolbars add by themselves.
namespace toolbar_command {
inline constexpr int Divider = 2;
inline constexpr int More = 94;
inline constexpr int Suite = 98;
inline constexpr int Beta = 9011;
inline constexpr int ToggleCollapsed = 9999;
}  // namespace toolbar_command

enum class ToolbarButtonStyle : uint8_t {
    Plain = 1,  // None of the others.
    Checkable = 2,
    Radio = 4,      // With Checkable. The radio buttons of one tab form one group.
    Split = 8,      // Its right end sends a second command.
    DropDown = 16,  // Sends its command on the press, for the owner to open a menu.
    Separator = 32,
    Divider = 64,  // What follows the first one is aligned to the right.
};
VESK_FLAGS(ToolbarButtonStyle);

/// The style of a button described by flag bits, most telling first: the divider's command makes a divider, bit 0 a
/// separator; otherwise bit 1 checkable, bits 1 and 2 together a radio button, bit 3 split, bit 7 drop-down.
ToolbarButtonStyle ToolbarButtonStyleFromFlags(CommandId command, uint8_t flags);

struct ToolbarButtonRecord {
    CommandId command = 0;
    Picture picture = Picture::None;
    std::wstring_view label = {};
    std::wstring_view tooltip = {};
    ToolbarButtonStyle style = ToolbarButtonStyle::Plain;
    CommandId secondCommand = 0;
};

inline constexpr ToolbarButtonRecord ToolbarSeparator{.style = ToolbarButtonStyle::Separator};

struct ToolbarTabRecord {
    CommandId command;  // Sent when the tab becomes current.
    std::wstring_view label;
    std::span<const ToolbarButtonRecord> buttons;
};

using ToolbarTabTable = std::span<const ToolbarTabRecord>;

/// Labels and tooltips of tabs and buttons are cut to this many characters.
inline constexpr size_t LongestToolbarText = 259;

struct ToolbarButton {
    explicit ToolbarButton(const ToolbarButtonRecord& record);

    bool Has(ToolbarButtonStyle flag) const { return HasFlag(style, flag); }
    bool IsLine() const { return Has(ToolbarButtonStyle::Separator | ToolbarButtonStyle::Divider); }

    int command;
    int secondCommand;
    Picture picture;
    WideString label;
    WideString tooltip;
    KeyCode shortcut = 0;  // The first key bound to the command, 0 for none.
    WideString shortcutName;
    ToolbarButtonStyle style;
    bool isOverflow = false;
    bool hidden = false;
    bool checked = false;
    bool greyed = false;  // Still clickable: the owner explains why the command cannot act.

    // Set by the layout.
    bool shown = false;
    RECT rect{};
};

struct ToolbarTab {
    int command = 0;
    WideString label;
    WideString tooltip;
    /// The table's buttons, then the suite button, a divider and the overflow button. None on the Menu tab.
    std::vector<ToolbarButton> buttons;
    bool hidden = false;
    RECT rect{};  // Set by the layout.
};

/// What the feature search knows of a button.
struct ToolbarSearchEntry {
    int command;
    WideString label;
    WideString tooltip;
    WideString category;
};

/// The tabs and buttons of a tabbed toolbar, without a window. A command may have a button on several tabs.
class ToolbarModel {
public:
    static constexpr int MenuTab = 0;

    void SetTabs(ToolbarTabTable table);

    std::vector<ToolbarTab>& Tabs() { return tabs_; }
    const std::vector<ToolbarTab>& Tabs() const { return tabs_; }
    int CurrentIndex() const { return current_; }
    ToolbarTab& CurrentTab() { return tabs_[current_]; }
    const ToolbarTab& CurrentTab() const { return tabs_[current_]; }
    /// False for the current tab, the Menu tab and an index outside the row. A hidden tab can become current; it
    /// gives its role away when the row is next drawn.
    bool SetCurrent(int index);
    /// A current tab that is hidden hands its role to the next visible one, else to an earlier one; true when it did.
    bool LeaveHiddenTab();
    void SetTabHidden(int command, bool hidden);

    /// The first button with the command on that tab, or null.
    const ToolbarButton* FindButton(int command, int tab) const;
    /// The first button with the command on any tab, or null.
    const ToolbarButton* FindButton(int command) const;
    struct ButtonPlace {
        int tab;
        int button;
    };
    /// The first button with the command on that tab or a later one; nothing for a tab outside the row.
    std::optional<ButtonPlace> FindButtonFrom(int tab, int command) const;

    /// Sets a field of each tab's first button with the command; true when that changed anything.
    template <class Value>
    bool Set(int command, Value ToolbarButton::*field, const Value& value) {
        bool changed = false;
        for (ToolbarTab& tab : tabs_) {
            ToolbarButton* button = Find(tab, command);
            if (!button || button->*field == value) continue;
            button->*field = value;
            changed = true;
        }
        return changed;
    }
    /// The same for every button of the command on every tab.
    template <class Value>
    void SetEvery(int command, Value ToolbarButton::*field, const Value& value) {
        for (ToolbarTab& tab : tabs_) {
            for (ToolbarButton& button : tab.buttons) {
                if (button.command == command) button.*field = value;
            }
        }
    }
    /// Stops at a button that is not checkable; a radio button cannot be unchecked. True when anything changed.
    bool SetChecked(int command, bool checked);
    /// The change of state that a click on a button of the current tab makes.
    void Click(ToolbarButton& button);

    /// Every button that is not hidden, in order.
    std::vector<ToolbarSearchEntry> SearchEntries() const;

private:
    static ToolbarButton* Find(ToolbarTab& tab, int command);
    static void Check(ToolbarTab& tab, ToolbarButton& button, bool checked);

    std::vector<ToolbarTab> tabs_{1};
    int current_ = MenuTab;
};

}  // namespace vesk
