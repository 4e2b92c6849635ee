#pragma once

#include "app/documents/score_opener.h"
#include "app/documents/score_saver.h"
#include "app/documents/session.h"
#include "app/export/export_routes.h"
#include "app/frame/job.h"
#include "vesk/window/timer.h"

namespace varnelo {

/// The job that makes, opens, saves, exports, prints and recovers scores.
class Documents final : public Job, public DocumentService {
public:
    Documents(MainScoreWindow& window, ScoreTabs& tabs, Notices& notices, RecentFileList& recentFiles,
              SoundService& sound);

    void OpenFileByType(const WideString& path) override;
    void OpenFromMixer(const WideString& path) override;
    void RestoreSession() override;
    void SaveSession() override { session_.SaveSession(); }
    bool EnsureSaved(ScoreTab& tab) override { return saver_.EnsureSaved(tab); }

    WideString ChooseSaveTarget(const WideString& path, uint64_t bytes) override;
    void KeepPrintPaper(const ScorePages& pages, const PdfPaper& paper) override;
    bool PrintScore(HWND owner, const ScorePages& pages, const PdfPaper& paper) override;
    bool ExportPdf(HWND owner, const ScorePages& pages, const PdfPaper& paper, const WideString& path) override;

private:
    bool QueryClose() override { return saver_.CloseAll(); }
    void OnEndSession() override { session_.SaveEverything(); }
    void OnTabActivated(ScoreTab*) override { session_.SaveSession(); }
    void OnTabsChanged() override { session_.SaveSession(); }

    /// Another start of the program can hand a file over while a dialog is up. Opening it then could close the very tab
    /// that the dialog is about, so it waits until the main window is free.
    void OpenWhenFree(std::function<void()> open);
    void OpenWaitingFiles();

    MainScoreWindow& window_;
    ExportServices exports_;
    Session session_;
    ScoreOpener opener_;
    ScoreSaver saver_;
    std::vector<std::function<void()>> waiting_;
    Timer waitTimer_;
};

}  // namespace varnelo
