/*
 * Runs the save and close commands of a main window and checks the files, tabs and auto-save
 * copies that result. Retitle gives a score an unsaved change, a User answers the dialogs that the
 * command brings up, and TitleIn reads back what reached the disk. A tab may close once its
 * changes are saved, given up or handed back to the mixer; a cancelled, failed or merely exported
 * save keeps it open.
 */
#include <commctrl.h>
#include <lmcons.h>
#include <shlobj.h>

#include "app/export/file_choice.h"
#include "app/frame/recent_files.h"
#include "app/services/optional_services.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

using Saving = DocumentFixture;

// These are the two answers to the question that comes when a changed score is about to close;
// only the button differs.
const Reaction ChooseToSave = Press(L"Dovevirorazedozerivid", L"Bewaar");
const Reaction ChooseNotToSave = Press(L"Dovevirorazedozerivid", L"Niet Bewaren");

TEST_F(Saving, ANewScoreGetsItsNameOnceAndIsThenSavedInPlace) {
    window->Run(Command::NewGrandStaffScore);
    ASSERT_EQ(Active().GetScore().StaffCount(), 2);
    EXPECT_FALSE(Active().View().IsModified());
    Retitle(Active(), L"Een");
    // The capitals in the extension must survive in the file name and the recent files, while the
    // tab's title drops the extension.
    const WideString path = folder.Path(L"Lied.VNL");
    {
        const User user{PickFile(L"Bewaar Als", path)};
        window->Run(Command::Save);
    }
    EXPECT_EQ(window->Tabs().Title(Active()), L"Lied");
    EXPECT_EQ(window->RecentFiles().Entries(), StringList{path});
    EXPECT_EQ(GetDefaultFolder(), folder.Path());

    Retitle(Active(), L"Twee");
    // A copy is written first, so that the count of 0 below shows that saving removed it.
    ASSERT_TRUE(Active().View().GetAutoSave().WriteNow());
    // The score has a path by now, so this save must do without a picker; no User is there to
    // answer one.
    window->Run(Command::Save);
    EXPECT_EQ(TitleIn(path), L"Twee");
    EXPECT_EQ(CopyCount(), 0u);
    // The one name shows that saving leaves no temporary or backup file beside the score.
    EXPECT_EQ(folder.Names(), StringList{L"Lied.VNL"});
}

TEST_F(Saving, PickersStartInDocumentsOnceTheLastFolderIsGone) {
    const WideString gone = folder.Path(L"weg");
    ASSERT_TRUE(CreateFolderPath(gone));
    // Only the folder part matters here: Lied.vnl is never written.
    RememberFolderOf(JoinPath(gone, L"Lied.vnl"));
    EXPECT_EQ(GetDefaultFolder(), gone);
    ASSERT_TRUE(DeleteFolderTree(gone));
    // The remembered folder is checked when it is asked for, so deleting it later still leads to
    // the Documents folder.
    EXPECT_EQ(GetDefaultFolder(), ShellFolder(CSIDL_PERSONAL));
}

TEST_F(Saving, ATabStaysOpenUnlessItsChangesReachedAScoreFile) {
    ScoreTab& tab = Open(WriteSong(L"bron.vnl", L"Oud"));
    // With its path cleared the score counts as untitled, so saving it has to go through the
    // picker.
    tab.GetScore().filePath.clear();
    Retitle(tab, L"Nieuw");
    // Answers whether the tab has gone. Once that is true, tab refers to a closed score and must
    // not be used.
    const auto close = [&](std::initializer_list<Reaction> reactions) {
        const User user(reactions);
        window->Run(Command::Close);
        return TabCount() == 0;
    };
    ASSERT_FALSE(close({Dismiss(L"Dovevirorazedozerivid")}));
    ASSERT_FALSE(close({ChooseToSave, Dismiss(L"Bewaar Als")}));
    // Choosing a PDF or MIDI name does write that file, but neither holds the score itself, so the
    // tab stays and its path remains empty.
    ASSERT_FALSE(close({ChooseToSave, PickFile(L"Bewaar Als", folder.Path(L"a.pdf"))}));
    ASSERT_FALSE(close({ChooseToSave, PickFile(L"Bewaar Als", folder.Path(L"a.mid"))}));
    EXPECT_TRUE(folder.Read(L"a.pdf").starts_with("%PDF"));
    EXPECT_TRUE(folder.Read(L"a.mid").starts_with("MThd"));
    EXPECT_EQ(tab.GetScore().filePath, L"");

    EXPECT_TRUE(close({ChooseToSave, PickFile(L"Bewaar Als", folder.Path(L"a.vnl"))}));
    EXPECT_EQ(TitleIn(folder.Path(L"a.vnl")), L"Nieuw");
}

TEST_F(Saving, AFileThatCannotBeWrittenStaysAsItWasAndSoDoesTheTab) {
    const WideString path = WriteSong(L"lied.vnl", L"Oud");
    const ByteString before = folder.Read(L"lied.vnl");
    Retitle(Open(path), L"Nieuw");
    ASSERT_TRUE(Active().View().GetAutoSave().WriteNow());
    {
        // The open file keeps the save from replacing lied.vnl, which brings up the error that the
        // User dismisses.
        const BufferedFile heldByAnother(path);
        const User user{ChooseToSave, Dismiss(L"Bewaren mislukt")};
        window->RequestClose();
    }
    EXPECT_EQ(window->HowItEnded(), AppFrameWindow::Ending::Running);
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_TRUE(Active().View().IsModified());
    // The copy must outlast the failed save, because it is the only place on disk that holds the
    // change.
    EXPECT_EQ(CopyCount(), 1u);
    EXPECT_EQ(folder.Read(L"lied.vnl"), before);
    EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});
}

TEST_F(Saving, LeavingAsksForEachChangedScoreAndStopsAtACancel) {
    Retitle(Open(WriteSong(L"a.vnl", L"A")), L"A2");
    Retitle(Open(WriteSong(L"b.vnl", L"B")), L"B2");
    for (ScoreTab* tab : window->Tabs().All()) ASSERT_TRUE(tab->View().GetAutoSave().WriteNow());
    {
        // The active tab, b.vnl, is asked about first and is saved and closed. The cancel then
        // meets a.vnl, so one tab stays and the window does not end.
        const User user{ChooseToSave, Press(L"Dovevirorazedozerivid", L"Annuleer")};
        window->RequestClose();
    }
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(TitleIn(folder.Path(L"b.vnl")), L"B2");
    {
        const User user{ChooseNotToSave};
        window->Run(Command::CloseTab);
    }
    EXPECT_EQ(TitleIn(folder.Path(L"a.vnl")), L"A");
    EXPECT_EQ(CopyCount(), 0u);
    // The scores were closed on purpose, so the next start must neither offer a copy nor ask to
    // reopen them.
    Restart();
    EXPECT_EQ(TabCount(), 0u);
}

TEST_F(Saving, AScoreFromTheMixerIsNeverWrittenAsMidiOverAScoreFile) {
    const WideString path = WriteSong(L"lied.vnl", L"Oud");
    // The flag alone must not decide the format: the path still ends in .vnl, so Save writes a
    // score there and asks nothing.
    Open(path).fromMixer = true;
    Retitle(Active(), L"Nieuw");
    window->Run(Command::Save);
    EXPECT_EQ(TitleIn(path), L"Nieuw");
}

// Saving a score that the mixer handed over, and that still has its MIDI file, can give it back as MIDI instead.
TEST_F(Saving, AScoreHandedBackToTheMixerMayClose) {
    // Takes the place of the service that starts other programs and only records what would have
    // been started, and with which file.
    struct RecordingSuite final : ProgramSuite {
        void Run(HWND, SuiteProgram program, const WideString& file) override { started.push_back({program, file}); }
        std::vector<std::pair<SuiteProgram, WideString>> started;
    } suite;
    // The suite is declared before this object and so is destroyed after it, which keeps the
    // service valid for as long as it is in place.
    const ScopedService<ProgramSuite> scoped(suite);
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Oud"));
    tab.fromMixer = true;
    // The choice needs both the flag and a MIDI path, so the path is changed after the score was
    // opened from its .vnl file.
    tab.GetScore().filePath = folder.Path(L"lied.mid");
    Retitle(tab, L"Nieuw");
    {
        const User user{ChooseToSave, Press(L"Dovevirorazedozerivid", L"Open in Trackmere")};
        window->Run(Command::Close);
    }
    // Unlike a plain MIDI export, handing the score back counts as keeping the changes, so the tab
    // may close without a score file.
    EXPECT_EQ(TabCount(), 0u);
    EXPECT_TRUE(folder.Read(L"lied.mid").starts_with("MThd"));
    EXPECT_EQ(suite.started,
              (std::vector<std::pair<SuiteProgram, WideString>>{{SuiteProgram::Trackmere, folder.Path(L"lied.mid")}}));
}

TEST_F(Saving, AFullDiskIsPutToTheUserBeforeAnythingIsWritten) {
    const WideString path = folder.Path(L"lied.vnl");
    EXPECT_EQ(window->ChooseSaveTarget(path, 1000), path);
    const User user{Dismiss(L"")};
    // No disk has that many bytes free. The empty answer means that there is no target; with
    // enough room the path comes back unchanged.
    EXPECT_EQ(window->ChooseSaveTarget(path, UINT64_MAX), L"");
}

TEST_F(Saving, AnUntitledScoreIsProposedUnderItsTitleOrUnderTodayAndTheUser) {
    const auto proposed = [&] {
        WideString name;
        const User user{
            {L"Bewaar Als", [&](DialogItems dialog) { name = gui::FindChildByClass(dialog, WC_EDITW).GetText(); }}};
        window->Run(Command::Save);
        return name;
    };
    window->Run(Command::NewTrebleScore);
    Retitle(Active(), L"Lied: een/twee?. ");
    // The colon, slash and question mark, which Windows forbids in file names, are left out, and
    // the dot and space at the end are cut off.
    EXPECT_EQ(proposed(), L"Lied eentwee");

    const ScopedFeatures features(FeatureChoices::Only({Feature::DateAndUserSaveName}));
    // UNLEN does not count the closing null, hence the extra place. The size goes in as the room
    // in characters.
    wchar_t user[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(user, &size));
    SYSTEMTIME today{};
    GetLocalTime(&today);
    // The score still has its title, so with the feature on the date and user name go before it.
    EXPECT_EQ(proposed(), Format(L"%.4d-%.2d-%.2d - %s", today.wYear, today.wMonth, today.wDay, user));

    // An imported score has a file, but not one of scores.
    ScoreTab& song = Open(WriteSong(L"Eigen.vnl", L"Oud"));
    Retitle(song, L"Nieuw");
    // Opened from Eigen.vnl but now with a MIDI path, the score must be proposed neither under
    // that file's name nor under its title.
    song.GetScore().filePath = folder.Path(L"Eigen.mid");
    EXPECT_EQ(proposed(), Format(L"%.4d-%.2d-%.2d - %s", today.wYear, today.wMonth, today.wDay, user));
}

}  // namespace
}  // namespace varnelo
