#include "app/export/video_export_command.h"

#include "app/export/export_routes.h"
#include "app/export/video_export.h"
#include "app/export/video_export_dialog.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

/// The name of the score's own file, else its title as far as a file name can hold it: an imported score proposes its
/// title, not the name of the file it came from.
WideString ProposedVideoName(const Score& score) {
    if (score.IsNativeFile()) return GetFileTitle(score.filePath);
    return SanitizeFileName(score.Title()).value_or(WideString());
}

}  // namespace

void ScoreVideoExport::Export(MainScoreWindow& window, ScoreTab& tab) {
    Score& score = tab.GetScore();
    if (!HasAudibleNotes(score)) {
        window.GetNotices().ShowBanner(
            L"Kan partituur niet exporteren naar video. Er zijn geen hoorbare noten op uw partituur.");
        return;
    }
    VideoExportSettings settings;
    RECT frame{};
    if (GetWindowRect(window.Handle(), &frame)) {
        settings.windowWidth = frame.right - frame.left;
        settings.windowHeight = frame.bottom - frame.top;
    }
    settings.proposedName = ProposedVideoName(score);
    if (!ShowExportVideoDialog(window.Handle(), settings)) return;

    window.Sound().StopPlayback();
    bool soundBrokeDown = false;
    const TaskResult result =
        RunProgressTask(window.Handle(), L"Partituur Exporteren naar Video",
                        [&](TaskContext& task) { return ExportScoreVideo(score, settings, task, &soundBrokeDown); });
    // A sound rendering that broke down ends the export without the box: it has said what it could.
    if (result == TaskResult::Done) {
        ShowExportDoneBanner(window.GetNotices(), settings.outputPath, L"Exporteren naar video succesvol");
    } else if (result == TaskResult::Failed && !soundBrokeDown) {
        ShowErrorMessage(window.Handle(), L"Kan partituur niet exporteren naar video", L"");
    }
}

}  // namespace varnelo
