#pragma once

#include <memory>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/controls/tab_strip.h"

namespace varnelo {

class MainScoreWindow;
class Score;
class ScoreArea;
class ScoreTab;

inline constexpr wchar_t UntitledScoreName[] = L"Niet-opgeslagen Partituur";

/// The open scores, in the order of the tab strip. It tells the jobs of every change; see Job.
class ScoreTabs {
public:
    explicit ScoreTabs(MainScoreWindow& window);
    ~ScoreTabs();

    /// Copy the list before closing tabs in a loop.
    const std::vector<ScoreTab*>& All() const { return order_; }
    /// Null when no score is open.
    ScoreTab* Active() const { return active_; }
    /// The tab whose close box sent Command::CloseClickedTab.
    ScoreTab* Clicked() const;

    /// The tab is hidden and not active: activate or close it next.
    ScoreTab& NewScoreTab(std::unique_ptr<Score> score);
    /// A score without a page is closed instead: then the answer is false and the tab is gone.
    [[nodiscard]] bool ActivateScoreView(ScoreTab& tab);
    /// Asks nothing. The next tab, or else the previous one, takes over from the active one.
    void CloseTab(ScoreTab& tab);

    /// Tabs of the same title get numbers.
    void SetTitle(ScoreTab& tab, const WideString& title);
    WideString Title(const ScoreTab& tab) const;
    /// Empty unless another tab has the same title.
    WideString Number(const ScoreTab& tab) const;

    // The first tab that matches, whatever the letter case; null when there is none.
    ScoreTab* FindDocumentByPath(const WideString& path) const;
    ScoreTab* FindDocumentByAutoSaveFile(const WideString& path) const;

    /// Puts the strip along the top of the area, when there are tabs, and answers the rest.
    ItemRect LayoutStrip(const ItemRect& area);
    void LayoutScore(const ItemRect& area);

private:
    void AddCommands();
    void Switch(ScoreTab* tab);
    void ActivateNeighbour(int step);
    void ActivateClickedTab();
    void UpdateTabTitles();
    ScoreTab* FindTab(TabKey key) const;
    const StripTab* StripTabOf(const ScoreTab& tab) const;

    MainScoreWindow& window_;
    TabStrip strip_;
    std::unique_ptr<ScoreArea> area_;
    std::vector<ScoreTab*> order_;
    ScoreTab* active_ = nullptr;
};

}  // namespace varnelo
