/*
 * Holds the open scores as tabs, gives each view a window when its tab is added, and shows one of
 * them at a time. ShowTab makes the switch, and RemoveTab goes through it first, so shown_ does
 * not point to a tab that has left the list.
 */
#include "editor/view/score_area.h"

namespace varnelo {
namespace {

/// Shared by all views: nothing looks one up by it.
constexpr ItemId ViewId = 100;

}  // namespace

void ScoreArea::OnInit() {
    // A view covers the area, and erasing under it would flicker.
    OnMessage(WM_ERASEBKGND, [this](WPARAM, LPARAM) { return shown_ ? Reply(TRUE) : NotHandled; });
}

ScoreTab& ScoreArea::AddTab(std::unique_ptr<Score> score) {
    ScoreTab& tab = tabs_.Emplace(std::move(score), host_, commands_);
    tab.View().GetWindow().Create(*this, ViewId);
    tab.View().GetWindow().Move(ClientRect());
    return tab;
}

void ScoreArea::RemoveTab(ScoreTab& tab) {
    if (&tab == shown_) ShowTab(nullptr);
    tabs_.Take(tab);
}

ScoreTab* ScoreArea::Neighbour(const ScoreTab& tab) const {
    const int index = tabs_.IndexOf(tab);
    // Of three tabs, the last has no index 3, so the result is the one at index 1.
    ScoreTab* next = tabs_.At(index + 1);
    return next ? next : tabs_.At(index - 1);
}

void ScoreArea::ShowTab(ScoreTab* tab) {
    if (tab == shown_) return;
    if (shown_) shown_->View().Deactivate();
    ScoreTab* previous = std::exchange(shown_, tab);
    if (tab) {
        ViewWindow& window = tab->View().GetWindow();
        tab->View().ReadSettings();
        window.Move(ClientRect());
        window.Show(true);
        SetFocus(window);
    }
    // Hidden last, so that in a switch between two tabs one window covers the area throughout.
    if (previous) previous->View().GetWindow().Show(false);
}

void ScoreArea::LayoutAt(const ItemRect& area) {
    if (shown_) shown_->View().GetWindow().Move(area);
}

}  // namespace varnelo
