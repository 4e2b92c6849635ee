#include "app/documents/start_screen.h"

#include "app/frame/main_score_window.h"
#include "app/frame/recent_files.h"
#include "app/frame/score_tabs.h"
#include "app/frame/workspace.h"
#include "app/start/run_record.h"
#include "app/start/start_overlay.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/start/start_panel.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

constexpr int LastRunWithExamples = 2;

/// The picture of the program at work is made for a wide window: on another shape it would mislead.
bool SuitsHelpOverlay(HWND window) {
    constexpr double Narrowest = 1.6;
    constexpr double Widest = 1.9;
    RECT frame{};
    if (!GetWindowRect(window, &frame) || frame.bottom <= frame.top) return false;
    const double ratio = static_cast<double>(frame.right - frame.left) / (frame.bottom - frame.top);
    return ratio >= Narrowest && ratio <= Widest;
}

}  // namespace

StartScreen::StartScreen(MainScoreWindow& window, DocumentService& documents, const RecentFileList& recentFiles,
                         Workspace& workspace)
    : window_(window), documents_(documents), recentFiles_(recentFiles), workspace_(workspace) {
    window_.OnMessage(NotificationMessage(StartOverlay::ClosedCode), [this](WPARAM, LPARAM) {
        AfterHelpOverlay();
        return Handled;
    });
    window_.OnMessage(NotificationMessage(StartPanel::OpenRecentFileCode), [this](WPARAM wParam, LPARAM) {
        // The panel that posted it may have gone meanwhile; then there is nothing to open.
        if (const std::optional<WideString> path = panel_ ? panel_->RecentFileAt(wParam) : std::nullopt)
            documents_.OpenFileByType(*path);
        return Handled;
    });
}

StartScreen::~StartScreen() = default;

void StartScreen::OnStarted() {
    if (!ShowHelpOverlay()) AfterHelpOverlay();
}

bool StartScreen::ShowHelpOverlay() {
    if (!IsFeatureOn(Feature::Helpoverlayv2) || setting::HideHelpOverlay.Read()) return false;
    if (!SuitsHelpOverlay(window_.Handle())) return false;
    if (!overlay_) overlay_ = std::make_unique<StartOverlay>(window_.Handle());
    return overlay_->Show();
}

void StartScreen::AfterHelpOverlay() {
    window_.DeferDelete(std::move(overlay_));
    if (IsFeatureOn(Feature::StartScreenOption) && setting::ShowStartScreen.Read()) {
        ShowStartPanel();
    } else if (window_.Tabs().All().empty() && setting::Runs.Read() <= LastRunWithExamples) {
        // A score given at the start, or brought back from the last run, is what the user came for.
        window_.Run(Command::OpenAllExamples);
    }
}

void StartScreen::ShowStartPanel() {
    // The start screen would hide a score that was opened or recovered at the start.
    if (window_.ActiveView()) return;
    StringList recentFiles = recentFiles_.Entries();
    listsRecentFiles_ = !recentFiles.empty();
    // Any earlier screen goes first.
    CloseStartPanel();
    panel_ = std::make_unique<StartPanel>(std::move(recentFiles));
    if (panel_->Create(window_.Handle(), workspace_.Area())) workspace_.SetStartPanel(panel_->Handle());
}

void StartScreen::CloseStartPanel() {
    if (!panel_) return;
    workspace_.SetStartPanel(nullptr);
    ShowWindow(panel_->Handle(), SW_HIDE);
    // The click that opened a score may still be in its hands.
    window_.DeferDelete(std::move(panel_));
}

void StartScreen::OnTabActivated(ScoreTab* tab) {
    if (tab) CloseStartPanel();
}

void StartScreen::OnOptionsChanged() {
    // The panel writes what its box shows when it closes, so the box takes the choice first.
    const bool shown = setting::ShowStartScreen.Read();
    if (panel_) panel_->SetDontShowAgain(!shown);
    if (!shown) CloseStartPanel();
}

void StartScreen::UpdateControls() {
    if (!panel_ || !listsRecentFiles_ || !recentFiles_.Entries().empty()) return;
    listsRecentFiles_ = false;
    panel_->DisableRecentEntries();
}

}  // namespace varnelo
