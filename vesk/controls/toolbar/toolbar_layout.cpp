#include "vesk/controls/toolbar_layout.h"

#include <algorithm>
#include <ranges>

namespace vesk {
namespace {

constexpr int TabLabelPadding = 8;  // Pixels.

// Horizontal dialog units.
constexpr int TabMargin = 2;
constexpr int MenuTabSpacing = 24;
constexpr int NarrowestButton = 40;
constexpr int ButtonPadding = 8;
constexpr int LineWidth = 5;
constexpr int OverflowWidth = 11;

RECT CentredInTabRow(int left, int width, int height, const ToolbarMetrics& metrics) {
    const int top = (metrics.tabRowHeight - height) / 2;
    return {left, top, left + width, top + height};
}

std::vector<int> NaturalTabWidths(std::span<const ToolbarTab> tabs, const ToolbarMetrics& metrics,
                                  const TextWidthFunction& textWidth) {
    std::vector<int> widths;
    for (const ToolbarTab& tab : tabs) {
        const int label = textWidth(tab.label);
        widths.push_back(widths.empty()
                             ? label + metrics.menuBarsWidth + metrics.X(MenuTabSpacing) + 1
                             : std::max(metrics.narrowestTab, label + TabLabelPadding) + 2 * metrics.X(TabMargin));
    }
    return widths;
}

/// Places the help button and what is right of it.
TabRowLayout PlaceFixedElements(int width, int tabsEnd, bool collapsible, const ToolbarMetrics& metrics) {
    TabRowLayout row;
    const int fixedWidth = 2 * metrics.smallGap + metrics.helpMenuWidth + metrics.helpSize;
    row.tabSpace = width - fixedWidth;
    if (collapsible) {
        const int side = metrics.tabRowHeight - 2 * metrics.smallGap;
        // The word goes with the picture while the element is narrower than what the tabs leave of the window.
        row.collapseHasLabel = metrics.labelledCollapseWidth < width - tabsEnd;
        const int collapseWidth = row.collapseHasLabel ? metrics.labelledCollapseWidth : side;
        row.collapse = CentredInTabRow(width - collapseWidth - metrics.smallGap, collapseWidth, side, metrics);
        row.tabSpace -= collapseWidth + 2 * metrics.smallGap;
    }
    row.help = CentredInTabRow(row.tabSpace + metrics.smallGap, metrics.helpSize, metrics.helpSize, metrics);
    row.helpMenu = CentredInTabRow(row.help.right + metrics.smallGap, metrics.helpMenuWidth, metrics.helpSize, metrics);
    return row;
}

int ButtonWidth(const ToolbarButton& button, const ToolbarMetrics& metrics, const TextWidthFunction& textWidth) {
    if (button.IsLine()) return metrics.X(LineWidth);
    if (button.isOverflow) return metrics.X(OverflowWidth);
    return std::max(metrics.X(NarrowestButton), textWidth(button.label) + metrics.X(ButtonPadding)) +
           (button.Has(ToolbarButtonStyle::Split) ? metrics.dropPartWidth : 0);
}

/// Shows what is not hidden, but a separator only between two visible buttons. A divider keeps its own state, except
/// that the line just before the first visible button never shows.
void ChooseVisibleButtons(std::span<ToolbarButton> buttons) {
    ToolbarButton* pendingLine = nullptr;
    bool afterButton = false;
    for (ToolbarButton& button : buttons) {
        button.shown = !button.hidden && !button.isOverflow && !button.Has(ToolbarButtonStyle::Separator);
        if (button.IsLine()) {
            pendingLine = &button;
        } else if (button.shown) {
            if (pendingLine) pendingLine->shown = afterButton;
            pendingLine = nullptr;
            afterButton = true;
        }
    }
}

}  // namespace

TabRowLayout LayOutTabRow(std::span<ToolbarTab> tabs, int width, const TabRowOptions& options,
                          const ToolbarMetrics& metrics, const TextWidthFunction& textWidth) {
    std::vector<int> widths = NaturalTabWidths(tabs, metrics, textWidth);
    int tabsEnd = 0;
    for (size_t i = 0; i < tabs.size(); ++i) tabsEnd += tabs[i].hidden ? 0 : metrics.tabGap + widths[i];
    TabRowLayout row = PlaceFixedElements(width, tabsEnd, options.collapsible, metrics);

    // The tabs with a gap between neighbours; from the last to the first, each gives up its slack until they fit.
    int excess = tabsEnd - metrics.tabGap - row.tabSpace;
    for (size_t i = tabs.size(); i-- > 0 && excess > 0;) {
        if (tabs[i].hidden) continue;
        const int givenUp = std::clamp(widths[i] - textWidth(tabs[i].label) - TabLabelPadding, 0, excess);
        widths[i] -= givenUp;
        excess -= givenUp;
    }
    int x = metrics.tabGap;
    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i].rect = tabs[i].hidden ? RECT{} : RECT{x, metrics.tabTop, x + widths[i], metrics.tabRowHeight};
        if (!tabs[i].hidden) x += widths[i] + metrics.tabGap;
    }

    // The share row keeps its place while it is not shown, and the beta label stays left of that place.
    const int right = row.tabSpace - metrics.smallGap;
    const RECT share = CentredInTabRow(right - options.shareWidth, options.shareWidth, metrics.helpSize, metrics);
    if (options.sharesWanted && options.shareWidth > 0 && share.left >= x) row.share = share;
    const int betaRight = options.shareWidth > 0 ? share.left - metrics.smallGap : right;
    const int betaLeft = betaRight - textWidth(L"Beta") - metrics.betaPadding;
    if (options.beta && betaLeft >= x) row.beta = {betaLeft, metrics.tabTop + 2, betaRight, metrics.tabRowHeight - 2};
    return row;
}

void LayOutButtons(std::span<ToolbarButton> buttons, int width, const ToolbarMetrics& metrics,
                   const TextWidthFunction& textWidth) {
    if (buttons.empty()) return;
    ChooseVisibleButtons(buttons);
    // Without a divider every button is aligned to the right, and none gives way to the overflow button.
    const auto divider = std::ranges::find(buttons, ToolbarButtonStyle::Divider, &ToolbarButton::style);
    const bool hasDivider = divider != buttons.end();
    const auto rightStart = hasDivider ? divider + 1 : buttons.begin();
    const std::span leftGroup(buttons.begin(), rightStart);
    const std::span rightGroup(rightStart, buttons.end());
    const int top = metrics.tabRowHeight;
    const int bottom = top + metrics.buttonAreaHeight - 2;
    const int rightBottom = top + metrics.buttonAreaHeight;  // The right group reaches the area's bottom line.

    int leftEnd = 0;
    for (ToolbarButton& button : leftGroup) {
        const int right = leftEnd + (button.shown ? ButtonWidth(button, metrics, textWidth) : 0);
        button.rect = {std::exchange(leftEnd, right), top, right, bottom};
    }
    const auto placeRightGroup = [&] {
        int x = width - 1;
        for (ToolbarButton& button : rightGroup | std::views::reverse) {
            const int right = x;
            x -= button.shown ? ButtonWidth(button, metrics, textWidth) : 0;
            button.rect = {x, top, right, rightBottom};
        }
        return x;
    };
    int limit = placeRightGroup();
    if (!hasDivider) return;
    // The overflow button, shown for the moment, stands left of the group: the first after the divider when nothing
    // else there shows.
    const bool groupShows = std::ranges::any_of(rightGroup, &ToolbarButton::shown);
    const int firstAfter = groupShows ? limit : limit - metrics.X(OverflowWidth);
    if (divider->rect.left >= firstAfter) {
        // The left group has run into the right one.
        buttons.back().shown = true;
        limit = placeRightGroup();
    } else {
        limit = firstAfter;
    }
    for (ToolbarButton& button : leftGroup) button.shown = button.shown && button.rect.right < limit;
}

std::vector<const ToolbarButton*> OverflowItems(std::span<const ToolbarButton> buttons) {
    std::vector<const ToolbarButton*> items;
    bool separate = false;
    for (const ToolbarButton& button : buttons) {
        if (button.shown || button.hidden || button.isOverflow) continue;
        if (button.IsLine()) {
            separate = !items.empty();
            continue;
        }
        if (std::exchange(separate, false)) items.push_back(nullptr);
        items.push_back(&button);
    }
    return items;
}

}  // namespace vesk
