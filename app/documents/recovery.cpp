#include "app/documents/recovery.h"

#include <tuple>

#include "app/documents/score_opener.h"
#include "app/documents/session.h"
#include "app/frame/main_score_window.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

class Recovery {
public:
    Recovery(HWND owner, ScoreOpener& opener) : owner_(owner), opener_(opener) {}

    void Offer(const SessionDocument& document) {
        if (FileExists(document.autoSavePath)) {
            const int answer = AskToRestore(document);
            if (answer == IDYES) return opener_.OpenAutoSavedFile(document.autoSavePath, document.path);
            // A box that was closed or never shown has decided nothing: the copy is offered again next time.
            if (answer != IDNO) return;
            // A copy that stays is offered again next time, which does no harm.
            std::ignore = MoveToRecycleBin(document.autoSavePath);
        }
        // A score without a file is no document that could be open.
        if (document.path.empty() || opener_.ConfirmReloadOpenFile(document.path, ScoreOpener::IfChanged::OpenBeside) ||
            !FileExists(document.path))
            return;
        if (AskToReopen(document.path)) opener_.OpenFileByType(document.path);
    }

private:
    int AskToRestore(const SessionDocument& document) const {
        const WideString name = GetFileTitle(document.path.empty() ? document.autoSavePath : document.path);
        const MessageBoxButton buttons[] = {{IDYES, L"Herstel"}, {IDNO, L"Verwijder"}};
        return ShowMessageBox(
            MB_ICONQUESTION | MB_YESNO, owner_,
            Format(L"Een automatisch opslagbestand voor '%s' werd gevonden. Wilt u het herstellen?", name),
            L"Auto-opgeslagen Bestand Gevonden", buttons);
    }

    bool AskToReopen(const WideString& path) {
        if (sameForAll_) return reopen_;
        reopen_ = AskWithCheckBox(
            owner_, Format(L"Het partituurbestand '%s' was de vorige keer niet gesloten. Wilt u het openen?", path),
            L"Niet-gesloten bestand", L"Voer dezelfde actie uit voor andere soortgelijke bestanden", sameForAll_,
            L"Open");
        return reopen_;
    }

    HWND owner_;
    ScoreOpener& opener_;
    bool sameForAll_ = false;
    bool reopen_ = false;
};

}  // namespace

void RestoreSession(MainScoreWindow& window, Session& session, ScoreOpener& opener) {
    Recovery recovery(window.Handle(), opener);
    session.OfferLeftBehind([&](const SessionDocument& document) {
        // Windows may end the session while a question is up.
        if (window.HowItEnded() == AppFrameWindow::Ending::Running) recovery.Offer(document);
    });
}

}  // namespace varnelo
