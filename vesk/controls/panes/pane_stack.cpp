#include "vesk/controls/pane_stack.h"

#include <algorithm>

#include "vesk/window/dialog_background.h"

namespace vesk {
namespace {

bool IsOwnerNotification(UINT message) {
    constexpr UINT FirstRegisteredMessage = 0xC000;
    return message >= NotificationMessage(0) && message < FirstRegisteredMessage;
}

}  // namespace

void PaneStack::OnInit() {
    AttachThemedBackground(*this, RGB(200, 200, 200));
}

void PaneStack::AddPanel(std::unique_ptr<CollapsiblePanel> added) {
    CollapsiblePanel& panel = *panels_.emplace_back(std::move(added));
    panel.titleBar_.look.hasButtons = options_.reorderable;
    panel.titleBar_.onClick = [this, &panel](PaneTitleBar::Zone zone) { OnTitleClick(panel, zone); };
    const std::optional<ItemId> expanded = FirstExpandedPane();
    if (options_.accordion && expanded && *expanded != panel.Key()) panel.SetCollapsed(true);
    panel.Create(Handle());
    panel.Show(true);
    UpdateLayout();
}

int PaneStack::FindPanel(ItemId key) const {
    const auto found = std::ranges::find_if(panels_, [key](const auto& panel) { return panel->Key() == key; });
    return found == panels_.end() ? -1 : static_cast<int>(found - panels_.begin());
}

std::optional<ItemId> PaneStack::FirstExpandedPane() const {
    const auto found = std::ranges::find(panels_, false, &CollapsiblePanel::IsCollapsed);
    return found == panels_.end() ? std::nullopt : std::optional((*found)->Key());
}

std::vector<CollapsiblePanel*> PaneStack::VisiblePanels() const {
    std::vector<CollapsiblePanel*> visible;
    for (const auto& panel : panels_) {
        if (panel->Style() & WS_VISIBLE) visible.push_back(panel.get());
    }
    return visible;
}

void PaneStack::SetExpanded(ItemId key, bool expanded) {
    // An accordion always keeps its open pane open, and folds all the others whichever way the pane goes.
    if (FindPanel(key) < 0 || (options_.accordion && FirstExpandedPane() == key)) return;
    for (const auto& panel : panels_) {
        const bool isTarget = panel->Key() == key;
        if (isTarget || options_.accordion) panel->SetCollapsed(!isTarget || !expanded);
    }
    if (options_.accordion) highlighted_ = key;
    UpdateLayout();
}

void PaneStack::ShowPane(ItemId key, bool show) {
    ShowDlgItem(key, show);
    UpdateLayout();
}

void PaneStack::ShowPaneChildren(bool show) {
    for (const auto& panel : panels_) panel->ShowBody(show);
}

bool PaneStack::RemovePane(ItemId key) {
    const int index = FindPanel(key);
    if (index < 0) return false;
    panels_.erase(panels_.begin() + index);
    if (highlighted_ == key) highlighted_.reset();
    if (panels_.empty()) Show(false);
    UpdateLayout();
    return true;
}

void PaneStack::MovePane(ItemId key, int step) {
    const std::vector<CollapsiblePanel*> visible = VisiblePanels();
    const auto from =
        std::ranges::find_if(visible, [key](const auto* panel) { return panel->Key() == key; }) - visible.begin();
    const auto to = from + step;
    if (from == std::ssize(visible) || to < 0 || to == std::ssize(visible)) return;
    std::iter_swap(panels_.begin() + FindPanel(key), panels_.begin() + FindPanel(visible[to]->Key()));
    UpdateLayout();
}

void PaneStack::ScrollToPane(ItemId key) {
    const ItemRect rect = GetDlgItemRect(key);
    if (rect.y < 0 || rect.Bottom() > ClientRect().height) ScrollTo({0, ScrollOffset().y + rect.y});
}

void PaneStack::OnTitleClick(const CollapsiblePanel& panel, PaneTitleBar::Zone zone) {
    if (zone != PaneTitleBar::Zone::Toggle) {
        MovePane(panel.Key(), zone == PaneTitleBar::Zone::MoveUp ? -1 : 1);
    } else if (panel.IsCollapsed() || !options_.accordion) {
        SetExpanded(panel.Key(), panel.IsCollapsed());
    }
    if (onRearranged) onRearranged();
}

void PaneStack::LayoutAt(const ItemRect&) {
    const std::vector<CollapsiblePanel*> visible = VisiblePanels();
    int total = 0;
    for (CollapsiblePanel* panel : visible) total += panel->PanelHeight(ClientRect().width);
    if (total != ContentSize().cy) SetContentSize({0, total});

    const int width = ClientRect().width;  // The scroll bar may have come or gone.
    int y = -ScrollOffset().y;
    for (CollapsiblePanel* panel : visible) {
        PaneTitleBar::Look& look = panel->titleBar_.look;
        look.canMoveUp = panel != visible.front();
        look.canMoveDown = panel != visible.back();
        look.highlighted = options_.accordion && (highlighted_ ? panel->Key() == *highlighted_ : !look.collapsed);
        const int height = panel->PanelHeight(width);
        panel->Move({0, y, width, height});
        panel->titleBar_.InvalidateAll();
        y += height;
    }
}

LRESULT PaneStack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsOwnerNotification(message)) return ModelessDialog::WindowProc(message, wParam, lParam);
    const LRESULT answer = Parent().Send(message, wParam, lParam);
    // Codes by which a panel says that it has been folded, moved or resized, or that its body has changed.
    const UINT code = message - NotificationMessage(0);
    if ((code >= 100 && code <= 102) || (code >= 110 && code <= 113)) {
        UpdateLayout();
        InvalidateAll();
    }
    return Reply(answer);
}

void PaneHost::OnInit() {
    constexpr int HeaderId = 900;
    if (hasHeader_) header_.Create(*this, HeaderId);
    stack_.Create(Handle());
    stack_.Show(true);
}

void PaneHost::LayoutAt(const ItemRect& area) {
    constexpr int HeaderPadding = 8;
    const int headerHeight = hasHeader_ ? TextRowHeight() + HeaderPadding : 0;
    header_.Move({area.x, area.y, area.width, headerHeight});
    stack_.Move({area.x, area.y + headerHeight, area.width, area.height - headerHeight});
}

LRESULT PaneHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = ModelessDialog::WindowProc(message, wParam, lParam);
    if (answer == NotHandled && IsOwnerNotification(message)) return Reply(Parent().Send(message, wParam, lParam));
    return answer;
}

}  // namespace vesk
