/*
 * Writes scores to files and closes their tabs. Saving to a score file ends in WriteTab, reached
 * directly when the score has such a file and through SaveScoreAs when it still needs a name. The
 * boolean answers drive closing: CloseScore discards a changed tab only after Save returns true or
 * the user gives the changes up, and CloseAll stops at the first refusal. Active tools are ended
 * before changes are judged, so half-typed text is not lost.
 */
#include "app/documents/score_saver.h"

#include <lmcons.h>
#include <tuple>

#include "app/documents/session.h"
#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/recent_files.h"
#include "app/frame/score_tabs.h"
#include "app/services/optional_services.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/date_time.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

constexpr wchar_t QuestionCaption[] = L"Varnelo Dovevirorazedozerivid";

WideString WindowsUserName() {
    wchar_t name[UNLEN + 1] = {};
    // Goes in as the room in the buffer, terminator included; UNLEN is the longest user name
    // without it.
    DWORD size = UNLEN + 1;
    return GetUserNameW(name, &size) ? name : L"";
}

// A score with a file of its own keeps that name. Otherwise the feature gives date and user, and
// without it the title is used; a title that yields no usable file name leaves the suggestion
// empty.
WideString SuggestedName(const Score& score) {
    if (score.IsNativeFile()) return GetFileTitle(score.filePath);
    if (IsFeatureOn(Feature::DateAndUserSaveName))
        return Format(L"%s - %s", FormatDateText(CurrentTime()), WindowsUserName());
    return SanitizeFileName(score.Title()).value_or(WideString());
}

/// Text that is still being typed counts.
bool HasChanges(ScoreTab& tab) {
    tab.View().EndActiveTool();
    return tab.View().IsModified();
}

}  // namespace

// The handlers capture `this`, and `exports` is kept by reference, so both must outlive the
// commands in the window's table.
ScoreSaver::ScoreSaver(MainScoreWindow& window, Session& session, ScoreTabs& tabs, RecentFileList& recentFiles,
                       const ExportServices& exports)
    : window_(window), session_(session), tabs_(tabs), recentFiles_(recentFiles), exports_(exports) {
    CommandTable& commands = window.Commands();
    commands.Add(Command::Save, [this] { SaveCommand(); }).EnabledWhen([&window] {
        return window.ActiveView() && window.ActiveView()->IsModified();
    });
    // Enabled for any score, changed or not, which is why SaveCommand has a notice for when there
    // is nothing to save.
    commands.Add(Command::SaveButton, [this] { SaveCommand(); }).EnabledWhen(window.HasScore());
    commands
        .Add(Command::SaveAs,
             [this] {
                 // A failure has been reported to the user, and the command has nothing more to do.
                 if (ScoreTab* tab = tabs_.Active()) std::ignore = SaveScoreAs(*tab, Formats::All);
             })
        .EnabledWhen(window.HasScore());
    commands
        .Add({Command::Close, Command::CloseTab},
             [this] {
                 // A tab that stays open was kept by the user's answer, or by a failure that has been reported.
                 if (ScoreTab* tab = tabs_.Active()) std::ignore = CloseScore(*tab);
             })
        .EnabledWhen(window.HasScore());
    commands.Add(Command::CloseClickedTab, [this] {
        if (ScoreTab* tab = tabs_.Clicked()) std::ignore = CloseScore(*tab);  // As above.
    });
}

void ScoreSaver::SaveCommand() {
    ScoreTab* tab = tabs_.Active();
    if (!tab) {
        // Only the score tab's new-score button is pointed at; elsewhere the callout stays away.
        exports_.notices.ShowNoScoreCallout<ToolbarPage::Score>(L"Bewaar");
    } else if (!HasChanges(*tab)) {
        exports_.notices.ShowNothingToSaveNotice();
    } else {
        std::ignore = Save(*tab);  // A failure has been reported to the user.
    }
}

bool ScoreSaver::Save(ScoreTab& tab) {
    const Score& score = tab.GetScore();
    if (tab.fromMixer && HasExtension(score.filePath, MidiExtension)) {
        // Only nullopt falls through to an ordinary save. A value is final: false means the export
        // did not finish, and the user is not then asked for a file name as well.
        if (const std::optional<bool> handedBack = OfferHandBackToMixer(tab)) return *handedBack;
    }
    return score.IsNativeFile() ? WriteTab(tab, score.filePath) : SaveScoreAs(tab, Formats::All);
}

std::optional<bool> ScoreSaver::OfferHandBackToMixer(ScoreTab& tab) {
    if (!AskYesNo(window_.Handle(), L"Wilt u dit terug laden naar trackmere?", QuestionCaption, L"Open in Trackmere",
                  L"Nee")) {
        return std::nullopt;
    }
    // This is the MIDI file the score came from, so the export writes over it.
    const WideString path = tab.GetScore().filePath;
    // The export has said why it failed, and the score stays open with its changes.
    if (ExportMidiToPath(exports_, tab.GetScore(), path) != TaskResult::Done) return false;
    // Runs only after the export is done, because the other program is handed the file and not the
    // score.
    Service<ProgramSuite>().Run(window_.Handle(), SuiteProgram::Trackmere, path);
    return true;
}

bool ScoreSaver::EnsureSaved(ScoreTab& tab) {
    // Called first for its side effect too: it ends the active tool, so typed text is in the score
    // before either way of saving.
    const bool changed = HasChanges(tab);
    // Even an unchanged score goes through the dialog here, since it has no score file yet. An
    // unchanged one that has a file is not written again.
    if (!tab.GetScore().IsNativeFile()) return SaveScoreAs(tab, Formats::NativeOnly);
    return !changed || WriteTab(tab, tab.GetScore().filePath);
}

bool ScoreSaver::SaveScoreAs(ScoreTab& tab, Formats formats) {
    tab.View().EndActiveTool();
    const FileFilters filters = formats == Formats::All ? BuildSaveFileFilter() : FileFilters{ScoreFileFilter()};
    const WideString path = ChooseTargetFile({window_.Handle(), L"Bewaar Als", filters, WideString(ScoreExtension)},
                                             SuggestedName(tab.GetScore()));
    if (path.empty()) return false;
    // The filter does not stop a user from typing another extension, and here only a score file
    // will do.
    if (formats == Formats::NativeOnly && !HasExtension(path, ScoreExtension)) {
        ReportUnknownFileFormat(window_.Handle());
        return false;
    }
    RememberFolderOf(path);
    if (!IsExportType(path)) return SaveToPath(tab, path);
    ExportToPathByType(exports_, tab.View(), path);
    // False even when the export succeeded: the score itself is not saved, and CloseScore
    // therefore keeps the tab open.
    return false;
}

bool ScoreSaver::SaveToPath(ScoreTab& tab, const WideString& path) {
    if (!WriteTab(tab, path)) return false;
    // Takes the path from the score and not from the argument, since writing may have ended up at
    // another place.
    recentFiles_.AddRecentFile(tab.GetScore().filePath);
    return true;
}

bool ScoreSaver::WriteTab(ScoreTab& tab, const WideString& path) {
    if (!tab.View().SaveScoreFile(path)) {
        // Read at once, before another call can overwrite the thread's last error.
        const DWORD error = GetLastError();
        // A cancelled write was the user's choice and gets no message, but still counts as not
        // saved.
        if (error != ERROR_CANCELLED) ReportWriteFailure(window_.Handle(), path, error);
        return false;
    }
    // On a full disk the score may have gone elsewhere.
    tabs_.SetTitle(tab, GetFileTitle(tab.GetScore().filePath));
    // Comes after the write, so that the session lists the path the score has now.
    session_.SaveSession();
    return true;
}

bool ScoreSaver::CloseScore(ScoreTab& tab) {
    // The question stands alone: the plug-in window of the score goes first, whatever the answer.
    exports_.sound.CloseVstInstrumentWindows(tab.GetScore());
    if (HasChanges(tab)) {
        if (!tabs_.ActivateScoreView(tab)) return true;
        const int answer = AskYesNoCancel(window_.Handle(), L"Bewaar partituur voor het sluiten?", QuestionCaption,
                                          L"Bewaar", L"Niet Bewaren");
        // Save runs only on IDYES. Cancelling, a failed save and an export in place of a save all
        // leave the tab open.
        const bool mayClose = answer == IDNO || (answer == IDYES && Save(tab));
        if (!mayClose) return false;
    }
    // Deletes the recovery copy along with the tab, so it must come after a successful save. `tab`
    // must not be used after this.
    session_.DiscardTab(tab);
    return true;
}

bool ScoreSaver::CloseAll() {
    // Asks for the active tab anew each round, as the previous one is gone. On a refusal the tabs
    // closed so far stay closed.
    while (ScoreTab* tab = tabs_.Active()) {
        if (!CloseScore(*tab)) return false;
    }
    // Clears recovery copies from the session folder, so it may run only when no tab is left;
    // after a refusal it is not reached.
    session_.EndWithEveryScoreHandled();
    return true;
}

}  // namespace varnelo
