/*
 * Keeps the open scores in step between order_, the tab strip and the score area, with active_ as
 * the one in view. NewScoreTab adds a score without showing it; ActivateScoreView and CloseTab
 * change the current tab through Switch, which tells the other jobs before and after. The strip
 * knows a tab only by a key made from its address. A tab may lack a strip entry, so order_, not
 * the strip, is the full list.
 */
#include "app/frame/score_tabs.h"

#include <algorithm>

#include "app/editing/score_commands.h"
#include "app/frame/item_ids.h"
#include "app/frame/main_score_window.h"
#include "editor/view/score_area.h"

namespace varnelo {
namespace {

constexpr int StripHeight = 17;  // Dialog units.

// Unique for as long as the tab exists. FindTab only compares keys and never turns one back into a
// pointer, so the key of a closed tab is not followed.
TabKey KeyOf(const ScoreTab& tab) {
    return reinterpret_cast<TabKey>(&tab);
}

template <class Test>
ScoreTab* FindFirst(const std::vector<ScoreTab*>& tabs, Test matches) {
    const auto found = std::ranges::find_if(tabs, [&](ScoreTab* tab) { return matches(*tab); });
    return found == tabs.end() ? nullptr : *found;
}

}  // namespace

ScoreTabs::ScoreTabs(MainScoreWindow& window)
    : window_(window),
      strip_({.afterChange = Command::ActivateClickedTab,
              .close = Command::CloseClickedTab,
              .closeBoxes = true,
              .middleClickCloses = true,
              .closeTooltip = L"Tabblad Sluiten (Ctrl+W of Ctrl+F4)"}),
      area_(std::make_unique<ScoreArea>(window.ScoreHost(), EditingViewCommands())) {
    strip_.Create(window, item::TabStrip, 0);
    area_->Create(window);
    // Hidden until a tab is active; LayoutScore shows it again.
    area_->Show(false);
    AddCommands();
}

// Stands here because a unique_ptr can delete only a complete type, and ScoreArea's header is
// included above.
ScoreTabs::~ScoreTabs() = default;

void ScoreTabs::AddCommands() {
    CommandTable& commands = window_.Commands();
    commands.Add(Command::ActivateClickedTab, [this] { ActivateClickedTab(); });
    commands.Add(Command::NextTab, [this] { ActivateNeighbour(1); });
    commands.Add(Command::PreviousTab, [this] { ActivateNeighbour(-1); });
    commands.Add(Command::FocusView, [this] {
        // Only while the main window is the active one: SetFocus would otherwise take the
        // activation from another window of the program, such as a dialog.
        if (active_ && GetActiveWindow() == window_.Handle()) SetFocus(active_->View().GetWindow());
    });
}

ScoreTab* ScoreTabs::FindTab(TabKey key) const {
    return FindFirst(order_, [key](ScoreTab& tab) { return KeyOf(tab) == key; });
}

// Goes by the strip's closing key, whereas ActivateClickedTab goes by its current key. Null when
// no open tab has that key.
ScoreTab* ScoreTabs::Clicked() const {
    return FindTab(strip_.ClosingKey());
}

ScoreTab* ScoreTabs::FindDocumentByPath(const WideString& path) const {
    return FindFirst(order_, [&](ScoreTab& tab) { return EqualsNoCase(tab.GetScore().filePath, path); });
}

ScoreTab* ScoreTabs::FindDocumentByAutoSaveFile(const WideString& path) const {
    return FindFirst(order_, [&](ScoreTab& tab) { return EqualsNoCase(tab.View().GetAutoSave().File(), path); });
}

ScoreTab& ScoreTabs::NewScoreTab(std::unique_ptr<Score> score) {
    ScoreTab& tab = area_->AddTab(std::move(score));
    order_.push_back(&tab);
    // Without memory for its tab (the strip reports that) the score still opens, and is reached with the
    // commands for the next and previous tab: closing it would throw away what was just made or imported.
    strip_.AppendTab(UntitledScoreName, KeyOf(tab));
    UpdateTabTitles();
    return tab;
}

// False means that the tab had no current page and has been closed, so the caller must not use it
// any more.
bool ScoreTabs::ActivateScoreView(ScoreTab& tab) {
    if (&tab == active_) return true;
    if (!tab.View().CurrentPage()) {
        CloseTab(tab);
        return false;
    }
    Switch(&tab);
    window_.TellJobs(&Job::OnTabsChanged);
    return true;
}

// Null when no tab is left. Jobs hear of the old tab while it is still active_, and of the new one
// after it is shown.
void ScoreTabs::Switch(ScoreTab* tab) {
    if (active_) window_.TellJobs(&Job::OnTabDeactivating, *active_);
    active_ = tab;
    // The view gets its size before it shows, so that it is painted only once.
    window_.UpdateLayout();
    area_->ShowTab(tab);
    if (tab) {
        strip_.SelectTab(KeyOf(*tab));
        tab->View().ReadSettings();
    }
    window_.TellJobs(&Job::OnTabActivated, tab);
    window_.UpdateControls();
}

void ScoreTabs::CloseTab(ScoreTab& tab) {
    window_.TellJobs(&Job::OnTabClosing, tab);
    std::erase(order_, &tab);
    strip_.RemoveTab(KeyOf(tab));
    // The area gives up the tab last, because Neighbour looks from its place and Switch still
    // passes it to the jobs as the one being left.
    if (&tab == active_) Switch(area_->Neighbour(tab));
    area_->RemoveTab(tab);
    UpdateTabTitles();
    window_.TellJobs(&Job::OnTabsChanged);
}

void ScoreTabs::ActivateClickedTab() {
    // No tab has key 0, so an empty strip finds nothing.
    if (ScoreTab* tab = FindTab(strip_.CurrentKey().value_or(0))) std::ignore = ActivateScoreView(*tab);
}

void ScoreTabs::ActivateNeighbour(int step) {
    const auto count = std::ssize(order_);
    if (count < 2) return;
    // Without a current tab the step starts before the first.
    const auto found = std::ranges::find(order_, active_);
    const auto index = found == order_.end() ? -1 : found - order_.begin();
    // Adding count keeps the sum from going below zero: with 3 tabs, a step back from index 0
    // gives (0 + 3 - 1) % 3 = 2, the last tab.
    std::ignore = ActivateScoreView(*order_[(index + count + step) % count]);
}

void ScoreTabs::SetTitle(ScoreTab& tab, const WideString& title) {
    strip_.SetTabTitle(KeyOf(tab), title);
    // A new title can end one shared name and begin another, so every number is worked out again.
    UpdateTabTitles();
    window_.TellJobs(&Job::OnTabsChanged);
}

const StripTab* ScoreTabs::StripTabOf(const ScoreTab& tab) const {
    const auto found = std::ranges::find(strip_.Tabs(), KeyOf(tab), &StripTab::key);
    return found == strip_.Tabs().end() ? nullptr : &*found;
}

// Empty for a tab that the strip has no entry for.
WideString ScoreTabs::Title(const ScoreTab& tab) const {
    const StripTab* entry = StripTabOf(tab);
    return entry ? entry->title : WideString();
}

WideString ScoreTabs::Number(const ScoreTab& tab) const {
    const StripTab* entry = StripTabOf(tab);
    return entry ? entry->badge : WideString();
}

void ScoreTabs::UpdateTabTitles() {
    // A copy, as SetTabNumber changes the strip during the loop.
    const std::vector<StripTab> tabs = strip_.Tabs();
    StringMap<int> lastNumber;
    for (const StripTab& tab : tabs) {
        const bool shared = std::ranges::count(tabs, tab.title, &StripTab::title) > 1;
        // Only shared titles get a number, counted from 1 in strip order. "Song", "Duet", "Song"
        // become 1, none and 2; once one "Song" closes, the other loses its number.
        strip_.SetTabNumber(tab.key, shared ? std::to_wstring(++lastNumber[tab.title]) : WideString());
    }
}

ItemRect ScoreTabs::LayoutStrip(const ItemRect& area) {
    strip_.Show(active_ != nullptr);
    // Without an active tab the strip is hidden and takes no height.
    if (!active_) return area;
    const int height = window_.DluToPixelsY(StripHeight);
    strip_.Move({area.x, area.y, area.width, height});
    return {area.x, area.y + height, area.width, area.height - height};
}

void ScoreTabs::LayoutScore(const ItemRect& area) {
    // Moved before it is shown, so that it appears in its new place.
    area_->Move(area);
    area_->Show(active_ != nullptr);
}

}  // namespace varnelo
