#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vesk/controls/collapsible_panel.h"
#include "vesk/controls/panel_header.h"

namespace vesk {

struct PaneStackOptions {
    bool accordion = false;    // At most one panel is unfolded.
    bool reorderable = false;  // The title bars have buttons that move their panels.
};

/// Collapsible panels under one another, in an area that scrolls. The panels' notifications go on to its parent.
class PaneStack final : public ModelessDialog {
public:
    explicit PaneStack(PaneStackOptions options = {}) : ModelessDialog({.scrollVertically = true}), options_(options) {}

    /// Creates the panel's window at the bottom of the stack, which must have its own.
    template <class Panel>
    Panel& Add(std::unique_ptr<Panel> panel) {
        Panel& added = *panel;
        AddPanel(std::move(panel));
        return added;
    }
    /// In the order shown.
    /// The panel's place in Panels, or -1.
    int FindPanel(ItemId key) const;
    std::optional<ItemId> FirstExpandedPane() const;

    void SetExpanded(ItemId key, bool expanded);
    void ShowPane(ItemId key, bool show);
    /// Shows or hides the bodies of every panel, folded or not; their title bars stay.
    void ShowPaneChildren(bool show);
    /// Destroys the panel and its window; the stack hides itself once it has none left. False when there is no such
    /// panel.
    bool RemovePane(ItemId key);
    /// Past the next visible panel; nothing happens at the end of the stack.
    void MovePaneUp(ItemId key) { MovePane(key, -1); }
    void MovePaneDown(ItemId key) { MovePane(key, 1); }
    /// Brings the panel's top to the top, unless all of it is in view.
    void ScrollToPane(ItemId key);

    /// Call UpdateLayout when a panel's body has changed its height.
    void LayoutAt(const ItemRect& area) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The user has folded, unfolded or moved a panel.
    std::function<void()> onRearranged;

private:
    void OnInit() override;
    void OnDestroy() override { panels_.clear(); }
    void AddPanel(std::unique_ptr<CollapsiblePanel> panel);
    void OnTitleClick(const CollapsiblePanel& panel, PaneTitleBar::Zone zone);
    void MovePane(ItemId key, int step);
    std::vector<CollapsiblePanel*> VisiblePanels() const;

    PaneStackOptions options_;
    std::vector<std::unique_ptr<CollapsiblePanel>> panels_;
    /// In an accordion, the panel last unfolded or folded by SetExpanded; until then the open one.
    std::optional<ItemId> highlighted_;
};

/// A pane stack under a header, which it lacks when the title is empty. Notifications go on to its parent.
class PaneHost : public ModelessDialog {
public:
    explicit PaneHost(const WideString& title = {}, PaneStackOptions options = {})
        : header_(title), hasHeader_(!title.empty()), stack_(options) {}

    PaneStack& Stack() { return stack_; }

    /// An override calls this first, and then adds its panels.
    void OnInit() override;
    void LayoutAt(const ItemRect& area) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    PanelHeader header_;
    bool hasHeader_;
    PaneStack stack_;
};

}  // namespace vesk
