#include "app/documents/documents.h"

#include "app/documents/new_scores.h"
#include "app/documents/recovery.h"
#include "app/export/export_commands.h"
#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/export/score_printing.h"
#include "app/frame/main_score_window.h"
#include "app/frame/recent_files.h"
#include "editor/view/score_area.h"

namespace varnelo {
namespace {

constexpr std::chrono::milliseconds WaitInterval{250};

}  // namespace

Documents::Documents(MainScoreWindow& window, ScoreTabs& tabs, Notices& notices, RecentFileList& recentFiles,
                     SoundService& sound)
    : window_(window),
      exports_{window.Handle(), notices, sound},
      session_(tabs),
      opener_(window, session_, tabs, notices, recentFiles),
      saver_(window, session_, tabs, recentFiles, exports_) {
    AddNewScoreCommands(window, session_);
    AddExportCommands(window, tabs, exports_,
                      [this](ScoreTab& tab, const WideString& path) { return saver_.SaveToPath(tab, path); });
    AddPrintCommands(window, notices);
    recentFiles.onChosen = [this](const WideString& path) {
        OpenFileByType(path);
        SaveSession();
    };
}

void Documents::OpenFileByType(const WideString& path) {
    OpenWhenFree([this, path] { opener_.OpenFileByType(path); });
}

void Documents::OpenFromMixer(const WideString& path) {
    OpenWhenFree([this, path] {
        if (ScoreTab* tab = opener_.ImportMidiFileCommand(path)) tab->fromMixer = true;
    });
}

void Documents::OpenWhenFree(std::function<void()> open) {
    waiting_.push_back(std::move(open));
    OpenWaitingFiles();
}

void Documents::OpenWaitingFiles() {
    while (!waiting_.empty() && IsWindowEnabled(window_.Handle())) {
        const std::function<void()> open = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        open();
    }
    if (!waiting_.empty()) waitTimer_.StartOnce(WaitInterval, [this] { OpenWaitingFiles(); });
}

void Documents::RestoreSession() {
    varnelo::RestoreSession(window_, session_, opener_);
}

WideString Documents::ChooseSaveTarget(const WideString& path, uint64_t bytes) {
    return FindRoomFor(window_.Handle(), path, bytes);
}

void Documents::KeepPrintPaper(const ScorePages& pages, const PdfPaper& paper) {
    if (ScoreEditorView* view = window_.ActiveView()) KeepPreviewPaper(*view, paper, pages.PageSize());
}

bool Documents::PrintScore(HWND owner, const ScorePages& pages, const PdfPaper& paper) {
    return PrintFromPreview(window_, owner, pages, paper);
}

bool Documents::ExportPdf(HWND owner, const ScorePages& pages, const PdfPaper& paper, const WideString& path) {
    if (ScoreEditorView* view = window_.ActiveView()) KeepPreviewPaper(*view, paper, pages.PageSize());
    return ExportPdfFromPreview(exports_, owner, pages, paper, path) == TaskResult::Done;
}

}  // namespace varnelo
