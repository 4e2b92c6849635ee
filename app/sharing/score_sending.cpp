#include "app/frame/main_score_window.h"
#include "app/frame/score_tabs.h"
#include "app/services/optional_services.h"
#include "app/sharing/send_email_window.h"
#include "app/sharing/send_file_dialog.h"
#include "editor/view/score_area.h"
#include "vesk/core/features.h"

namespace varnelo {

void ScoreSending::Send(MainScoreWindow& window, ScoreTab& tab) {
    // The attachment is the score's own file, so it must be on disk as it stands.
    if (!window.Documents().EnsureSaved(tab)) return;
    if (!IsFeatureOn(Feature::Newemaildlg)) {
        SendFileDialog dialog(window, tab);
        std::ignore = dialog.DoModal(window.Handle());
        return;
    }
    const WideString path = tab.GetScore().filePath;
    const ScoreMailTexts texts = MailTextsFor(path);
    SendEmailWindow composer;
    std::ignore = composer.Show(window.Handle(), texts.subject, path, texts.footerLine, texts.body);
}

}  // namespace varnelo
