#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "vesk/controls/toolbar_model.h"

namespace vesk {

/// The toolbar's lengths in pixels, for a dialog font whose characters measure `character`.
struct ToolbarMetrics {
    /// A toolbar that has not been laid out in an owner yet: its rows take fixed sizes, and the other lengths are those
    /// of a 6 by 13 pixel font.
    ToolbarMetrics() : ToolbarMetrics(SIZE{6, 13}) {
        iconSize = 25;
        tabRowHeight = 25;
        buttonAreaHeight = 50;
        tabTop = 2;
        narrowestTab = 55;
        tabGap = 0;
    }
    explicit ToolbarMetrics(SIZE character) : character(character) {}

    int X(int dialogUnits) const { return MulDiv(dialogUnits, character.cx, 4); }
    int Y(int dialogUnits) const { return MulDiv(dialogUnits, character.cy, 8); }

    SIZE character;
    int iconSize = Y(15);
    int tabRowHeight = Y(16);
    int buttonAreaHeight = Y(31);
    int tabTop = Y(1);  // The tabs stand between this and the row's foot.
    int narrowestTab = X(37);
    int tabGap = X(2);
    int smallGap = X(2);
    int helpSize = Y(10);
    int helpMenuWidth = X(6);
    int dropPartWidth = X(8);  // 1.875 character widths, in whole dialog units.
    int menuBarsWidth = X(10);
    int labelledCollapseWidth = X(68);
    int betaPadding = X(8);
};

using TextWidthFunction = std::function<int(std::wstring_view)>;

/// The places of what stands right of the tabs; an empty rectangle for what is absent or has no room.
struct TabRowLayout {
    int tabSpace = 0;  // No tab is hit beyond this x.
    RECT share{};
    RECT beta{};
    RECT help{};
    RECT helpMenu{};
    RECT collapse{};
    bool collapseHasLabel = false;
};

/// The part of the toolbar under a point.
struct ToolbarTarget {
    enum class Kind { None, Tab, Button, DropPart, ShareIcon, Beta, Help, HelpMenu, Collapse };

    Kind kind = Kind::None;
    int index = 0;  // Of the tab, the share icon, or the button on the current tab.

    bool operator==(const ToolbarTarget&) const = default;
};

struct TabRowOptions {
    bool collapsible = false;
    bool beta = false;
    int shareWidth = 0;
    bool sharesWanted = true;  // Else the share row is not shown, though it keeps its place.
};

/// Sets every tab's rectangle, narrowing the last ones first when the row is short of room.
TabRowLayout LayOutTabRow(std::span<ToolbarTab> tabs, int width, const TabRowOptions& options,
                          const ToolbarMetrics& metrics, const TextWidthFunction& textWidth);

/// Sets every button's rectangle and whether it is shown; the overflow button shows when some do not fit.
void LayOutButtons(std::span<ToolbarButton> buttons, int width, const ToolbarMetrics& metrics,
                   const TextWidthFunction& textWidth);

/// The buttons that did not fit, with a null for each separator between two of them.
std::vector<const ToolbarButton*> OverflowItems(std::span<const ToolbarButton> buttons);

}  // namespace vesk
