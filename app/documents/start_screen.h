#pragma once

#include <memory>

#include "app/frame/job.h"

namespace varnelo {

class StartOverlay;
class RecentFileList;
class StartPanel;
class Workspace;

/// What greets a user who starts without a score: the overlay that explains the window, then the start panel or, in the
/// first few runs, the examples.
class StartScreen final : public Job {
public:
    StartScreen(MainScoreWindow& window, DocumentService& documents, const RecentFileList& recentFiles,
                Workspace& workspace);
    ~StartScreen() override;

private:
    void OnStarted() override;
    void OnTabActivated(ScoreTab* tab) override;
    void OnOptionsChanged() override;
    void UpdateControls() override;

    bool ShowHelpOverlay();
    void AfterHelpOverlay();
    void ShowStartPanel();
    void CloseStartPanel();

    MainScoreWindow& window_;
    DocumentService& documents_;
    const RecentFileList& recentFiles_;
    Workspace& workspace_;
    std::unique_ptr<StartOverlay> overlay_;
    std::unique_ptr<StartPanel> panel_;
    bool listsRecentFiles_ = false;
};

}  // namespace varnelo
