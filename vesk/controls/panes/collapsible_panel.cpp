#include "vesk/controls/collapsible_panel.h"

namespace vesk {
namespace {

constexpr int TitleBarId = 199;

}  // namespace

CollapsiblePanel::CollapsiblePanel(WideString title, ItemId key, bool collapsed) : key_(key) {
    titleBar_.look.title = std::move(title);
    titleBar_.look.collapsed = collapsed;
    titleBar_.onClick = [this](PaneTitleBar::Zone) {
        SetCollapsed(!IsCollapsed());
        SendCommandToParent(key_);
    };
}

void CollapsiblePanel::OnInit() {
    SetWindowLongPtrW(Handle(), GWLP_ID, key_);
    foldedControls_.clear();
    titleBar_.Create(*this, TitleBarId);
    OnInitBody();
    ShowBody(!IsCollapsed());
}

void CollapsiblePanel::SetTitle(const WideString& title) {
    titleBar_.look.title = title;
    titleBar_.InvalidateAll();
}

void CollapsiblePanel::SetCollapsed(bool collapsed) {
    titleBar_.look.collapsed = collapsed && titleBar_.look.collapsible;
    titleBar_.InvalidateAll();
    ShowBody(!IsCollapsed());
}

void CollapsiblePanel::SetCollapsible(bool collapsible) {
    titleBar_.look.collapsible = collapsible;
    SetCollapsed(IsCollapsed());
}

/// Folded controls are hidden so that Tab skips them; those that were hidden anyway stay so.
void CollapsiblePanel::ShowBody(bool show) {
    if (show) {
        for (const NativeWindow& control : std::exchange(foldedControls_, {})) control.Show(true);
        return;
    }
    if (!Exists()) return;
    for (NativeWindow child = GetWindow(Handle(), GW_CHILD); child.Exists(); child = GetWindow(child, GW_HWNDNEXT)) {
        if (child.Handle() == titleBar_.Handle() || !(child.Style() & WS_VISIBLE)) continue;
        child.Show(false);
        foldedControls_.push_back(child);
    }
}

int CollapsiblePanel::PanelHeight(int width) {
    return TitleHeight() + (IsCollapsed() ? 0 : BodyHeight(width));
}

void CollapsiblePanel::LayoutAt(const ItemRect& area) {
    titleBar_.Move({area.x, area.y, area.width, TitleHeight()});
    titleBar_.InvalidateAll();
    if (!IsCollapsed()) LayoutBody({area.x, area.y + TitleHeight(), area.width, area.height - TitleHeight()});
}

int PanelRowsHeight(const NativeWindow& window, int rows) {
    constexpr int RowHeight = 22;
    return rows * window.DluToPixelsY(RowHeight) + (rows - 1) * window.ColumnsToPixels(0.5f) +
           2 * window.DialogUnitWidth();
}

}  // namespace vesk
