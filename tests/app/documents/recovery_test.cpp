/*
 * Leaves changed scores behind, through a restart, a lost window or an ending Windows session, and
 * checks what the next run offers and reopens. Two things in Session::Folder carry state from run
 * to run: the session file, which pairs a score's path with its auto-save copy, and the copies
 * themselves. The usual course is to leave a change, make a User with the answers to the coming
 * dialogs, restart, and look at the tabs. The User comes before the restart so that its answers
 * are ready when the questions appear.
 */
#include "app/application.h"
#include "app/documents/session.h"
#include "editor/undo/actions.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/net/cloud_storage.h"

namespace varnelo {
namespace {

// Some tests look into the question before they answer it: they reuse titlePart to catch the same
// dialog and call script once they have looked.
const Reaction Restore = Press(L"Auto-opgeslagen Bestand Gevonden", L"Herstel");

// A test that expects an empty path after a recovery checks that the copy came back without its
// tie to the original; one that expects a path checks that the session kept that tie.
class Recovery : public DocumentFixture {
protected:
    /// Leaves "lied.vnl" open with a change that is only in its copy, whose path it answers.
    WideString LeaveAChange() {
        Retitle(Open(song), L"Nieuw");
        // Writing now does not wait for the auto-save delay, so the copy is on disk before its
        // path is handed back.
        EXPECT_TRUE(Active().View().GetAutoSave().WriteNow());
        return Active().View().GetAutoSave().File();
    }

    // Pass an empty path for a score that must come back without its original file. It must count
    // as modified, since the new title is in no score file yet.
    void ExpectChangeIsBack(const WideString& path) const {
        EXPECT_EQ(Active().GetScore().Title(), L"Nieuw");
        EXPECT_EQ(Active().GetScore().filePath, path);
        EXPECT_TRUE(Active().View().IsModified());
    }

    static WideString SessionFile() { return JoinPath(Session::Folder(), L"session"); }

    // Each test gets a fixture of its own, so the file starts out titled Oud; a score titled Nieuw
    // must come from a change that the test made.
    const WideString song = WriteSong(L"lied.vnl", L"Oud");
};

// The second score is saved under a new name before its title changes, so its copy has to lead
// back to kopie.vnl and not to lied.vnl.
TEST_F(Recovery, ChangesComeBackUnderTheNamesTheScoresHadLast) {
    window->Run(Command::NewTrebleScore);
    ScoreTab& untitled = Active();
    ScoreTab& renamed = Open(song);
    const WideString newPath = folder.Path(L"kopie.vnl");
    {
        const User user{PickFile(L"Bewaar Als", newPath)};
        window->Run(Command::SaveAs);
    }
    for (ScoreTab* tab : {&untitled, &renamed}) {
        // The short delay lets auto-save write both copies by itself; the wait below covers that
        // timed path, which WriteNow would skip.
        tab->View().GetAutoSave().delay = std::chrono::milliseconds(20);
        Retitle(*tab, L"Nieuw");
    }
    ASSERT_TRUE(gui::WaitUntil([] { return CopyCount() == 2; }));

    // The second crash comes before any further change.
    for (int crash = 0; crash < 2; ++crash) {
        // Two copies need two answers in each round. A recovered score must still be covered by a
        // copy, or the second round would have nothing to restore.
        const User user{Restore, Restore};
        Restart();
        ASSERT_EQ(TabCount(), 2u);
        // The renamed score was active last and is so again, while the untitled one keeps the
        // first place and its empty path.
        ExpectChangeIsBack(newPath);
        EXPECT_EQ(window->Tabs().All()[0]->GetScore().filePath, L"");
    }
    window->Run(Command::Save);
    EXPECT_EQ(TitleIn(newPath), L"Nieuw");
    EXPECT_EQ(TitleIn(song), L"Oud");
}

TEST_F(Recovery, ACopyWithoutAFileIsOfferedUnderItsOwnName) {
    window->Run(Command::NewTrebleScore);
    Retitle(Active(), L"Nieuw");
    ASSERT_TRUE(Active().View().GetAutoSave().WriteNow());
    const User user{{Restore.titlePart, [](DialogItems question) {
                         // EXPECT does not leave the script when it fails, so even with a wrong
                         // text the question still gets its answer.
                         EXPECT_TRUE(gui::FindChild(question,
                                                    L"Een automatisch opslagbestand voor 'Niet opgeslagen Partituur 1' "
                                                    L"werd gevonden. Wilt u het herstellen?")
                                         .Exists());
                         Restore.script(question);
                     }}};
    Restart();
    ExpectChangeIsBack(L"");
}

TEST_F(Recovery, FilesOpenedAtTheStartDoNotPushThePreviousSessionOut) {
    // The pair is kept from before the restart, because the script below needs the copy's path
    // while the question is still open.
    const SessionDocument left{song, LeaveAChange()};
    const WideString other = WriteSong(L"ander.vnl", L"Ander");
    const WideString handedOver = WriteSong(L"later.vnl", L"Later");
    const User user{{Restore.titlePart, [&](DialogItems question) {
                         // A second command line arrives while the question is open. The count
                         // stays at 1, so its file has to wait until the question is answered.
                         window->OpenCommandLine({L"varnelo.exe", handedOver});
                         EXPECT_EQ(TabCount(), 1u);
                         // The session file lists this run's documents only; the copy waits on disk.
                         const SessionRecord written = ReadSessionFile(SessionFile());
                         ASSERT_EQ(written.documents.size(), 1u);
                         EXPECT_EQ(written.documents[0].path, other);
                         EXPECT_TRUE(FileExists(left.autoSavePath));
                         Restore.script(question);
                     }}};
    Restart({other});
    // The three are ander.vnl from the start, later.vnl from the second command line and the
    // recovered lied.vnl. Their order is left open, so the last is found by its path.
    ASSERT_TRUE(gui::WaitUntil([&] { return TabCount() == 3; }));
    ASSERT_TRUE(window->Tabs().ActivateScoreView(*window->Tabs().FindDocumentByPath(song)));
    ExpectChangeIsBack(song);
}

TEST_F(Recovery, AScoreChosenToOpenIsInTheSessionAtOnce) {
    {
        const User user{PickFile(L"Open Bestanden", song)};
        window->Run(Command::Open);
    }
    ASSERT_EQ(TabCount(), 1u);
    // Nothing was changed, closed or waited for since the command, so opening the file must itself
    // have written the entry.
    const SessionRecord record = ReadSessionFile(SessionFile());
    ASSERT_EQ(record.documents.size(), 1u);
    EXPECT_EQ(record.documents[0].path, song);
}

TEST_F(Recovery, TheEndOfAWindowsSessionKeepsTheLatestChangeButNoPreview) {
    Retitle(Open(song), L"Nieuw");
    Active().View().ShowPreview(NewSetTitleAction(Active().GetScore(), L"Proef"));
    // With no copy on disk yet, the one that the restart offers must come from the message below.
    // It must hold Nieuw, the executed change, and not Proef, which was only previewed.
    ASSERT_EQ(CopyCount(), 0u);
    // TRUE says that the Windows session really ends; FALSE would mean that the ending was called
    // off.
    window->Send(WM_ENDSESSION, TRUE);
    const User user{Restore};
    Restart();
    ExpectChangeIsBack(song);
}

TEST_F(Recovery, ACopyIsOfferedEvenWhenTheSessionFileIsRuined) {
    LeaveAChange();
    // The window goes first, so that it cannot write its own session over the rubbish.
    window.reset();
    ASSERT_TRUE(WriteWholeFile(SessionFile(), AsBytes("rubbish")));
    const User user{Restore};
    Restart();
    // Only the session tied the copy to lied.vnl, so the score comes back with its change but
    // without a path.
    ExpectChangeIsBack(L"");
}

TEST_F(Recovery, ACopyThatCannotBeReadNowIsOfferedAgainAfterACrash) {
    const WideString copy = LeaveAChange();
    {
        // A share mode of 0 makes other attempts to open the copy fail while this handle lives, so
        // the restore ends in the loading error. The handle closes with the block, before the
        // second restart.
        const UniqueKernelHandle heldByAnother = CreateFileRetrying(copy, GENERIC_READ, 0, OPEN_EXISTING);
        const User user{Restore, Dismiss(L"Fout bij laden")};
        Restart();
    }
    // The copy could not be loaded, so the original was opened in its place.
    EXPECT_EQ(Active().GetScore().Title(), L"Oud");
    // The session now holds the reopened score; the copy is found on disk under its own name.
    const User user{Press(L"Niet-gesloten bestand", L"Nee"), Restore};
    Restart();
    ExpectChangeIsBack(L"");
}

TEST_F(Recovery, TheSessionListsThisRunsTabsAndACleanEndLeavesNoCopy) {
    const WideString copy = LeaveAChange();
    {
        // The copy stays, but belongs to no document of this run: the score reopened gets a copy of its own.
        const UniqueKernelHandle heldByAnother = CreateFileRetrying(copy, GENERIC_READ, 0, OPEN_EXISTING);
        const User user{Restore, Dismiss(L"Fout bij laden")};
        Restart();
    }
    ASSERT_EQ(TabCount(), 1u);
    ScoreTab& first = Active();
    ScoreTab& second = Open(WriteSong(L"ander.vnl", L"Ander"));
    window->Run(Command::NewTrebleScore);
    // Making the middle one of three tabs active gives index 1, which neither the first tab nor
    // the newest would.
    ASSERT_TRUE(window->Tabs().ActivateScoreView(second));
    // Builds the entry that the session should hold for a tab. The path is empty for an untitled
    // score, and File names a copy even for a score without changes.
    const auto entry = [](ScoreTab& tab) {
        return SessionDocument{tab.GetScore().filePath, tab.View().GetAutoSave().File()};
    };
    const SessionRecord record = ReadSessionFile(SessionFile());
    EXPECT_EQ(record.documents, (std::vector{entry(first), entry(second), entry(*window->Tabs().All()[2])}));
    EXPECT_EQ(record.activeTab, 1);
    EXPECT_TRUE(FileExists(copy));

    const WideString notes = JoinPath(Session::Folder(), L"notities.txt");
    // This name only begins like that of a copy. A Windows search for *.vnl can also find a .vnlx
    // file by its short name, so the full extension has to decide.
    const WideString longer = JoinPath(Session::Folder(), L"Niet opgeslagen Partituur 9.vnlx");
    for (const WideString& kept : {notes, longer}) ASSERT_TRUE(WriteWholeFile(kept, AsBytes("x")));
    // A stray copy with its extension in capitals, owned by no tab; the clean end must leave none
    // of these either.
    ASSERT_TRUE(WriteWholeFile(JoinPath(Session::Folder(), L"elders.VNL"), AsBytes("x")));
    window->RequestClose();
    EXPECT_NE(window->HowItEnded(), AppFrameWindow::Ending::Running);
    EXPECT_EQ(CopyCount(), 0u);
    EXPECT_TRUE(FileExists(notes) && FileExists(longer));
    ASSERT_TRUE(FileExists(SessionFile()));
    // A clean end keeps the file but empties its record, so the next start finds nothing to
    // reopen.
    EXPECT_EQ(ReadSessionFile(SessionFile()), SessionRecord{});
    Restart();
    EXPECT_EQ(TabCount(), 0u);
}

// A browser that ends a sign-in starts the program with an address alone: that start hands the address on, and the
// work of the run before waits, copy and session, for a start that opens the command line.
TEST_F(Recovery, AStartByTheProgramsOwnAddressOnlyHandsItOnAndKeepsThePreviousWork) {
    const WideString copy = LeaveAChange();
    window.reset();
    window = std::make_unique<MainScoreWindow>();
    ASSERT_TRUE(window->Create());
    WideString received;
    // The handler is registered under the part that follows the scheme and gets the text from
    // there on, query included.
    UrlHandlerRegistry::Register(L"aanmelden", [&](std::wstring_view text) { received = text; });
    OpenStartArguments(*window, {L"varnelo.exe", L"orvik.varnelo://aanmelden?code=1"});
    // The handler holds a reference to a local string, so it must not stay registered beyond this
    // test.
    UrlHandlerRegistry::Remove(L"aanmelden");
    EXPECT_EQ(received, L"aanmelden?code=1");
    EXPECT_EQ(TabCount(), 0u);

    // A clean end normally removes copies. This run never took over the previous session, so here
    // the copy has to stay.
    window->RequestClose();
    EXPECT_NE(window->HowItEnded(), AppFrameWindow::Ending::Running);
    EXPECT_TRUE(FileExists(copy));
    const User user{Restore};
    Restart();
    ExpectChangeIsBack(song);
}

TEST_F(Recovery, HalfACopyCannotBeSavedOverTheOriginal) {
    const WideString copy = LeaveAChange();
    ByteBuffer bytes = *ReadWholeFile(copy);
    // Without its last 100 bytes the copy still loads in part, which brings the warning rather
    // than a loading error. The copy must be longer than that for the subtraction to hold.
    bytes.resize(bytes.size() - 100);
    ASSERT_TRUE(WriteWholeFile(copy, bytes));
    // The original is whole: the warning names the copy.
    const WideString warning = Format(
        L"De partituur '%s' is beschadigd en kon maar gedeeltelijk worden gelezen. Bewaar haar onder een andere naam.",
        copy);
    const User user{Restore, {L"Waarschuwing", [&](DialogItems box) {
                                  EXPECT_TRUE(gui::FindChild(box, warning).Exists()) << WideToUtf8(warning);
                              }}};
    Restart();
    // Without a path the next Save has to ask for a name, so the partial score cannot replace the
    // whole one in lied.vnl.
    ExpectChangeIsBack(L"");
}

TEST_F(Recovery, AChangeThatIsGivenUpLeavesTheQuestionWhetherToReopen) {
    LeaveAChange();
    Open(WriteSong(L"ander.vnl", L"Ander"));
    const User user{
        Press(Restore.titlePart, L"Verwijder"),
        {L"Niet-gesloten bestand", [](DialogItems question) {
             // The box is ticked before the button is pressed, since the button ends the question.
             // The one answer then covers both lied.vnl, whose copy was given up, and ander.vnl.
             gui::Click(gui::FindChild(question, L"Voer dezelfde actie uit voor andere soortgelijke bestanden"));
             gui::Click(gui::FindChild(question, L"Open"));
         }}};
    Restart();
    ASSERT_EQ(TabCount(), 2u);
    EXPECT_EQ(window->Tabs().All()[0]->GetScore().Title(), L"Oud");
    EXPECT_EQ(CopyCount(), 0u);
}

TEST_F(Recovery, AnUntitledScoreTakesTheFirstNumberThatNoFileAndNoTabHolds) {
    const auto copyName = [](ScoreTab& tab) { return GetFileNamePart(tab.View().GetAutoSave().File()); };
    window->Run(Command::NewTrebleScore);
    ScoreTab& first = Active();
    window->Run(Command::NewTrebleScore);
    EXPECT_EQ(copyName(first), L"Niet opgeslagen Partituur 1.vnl");
    EXPECT_EQ(copyName(Active()), L"Niet opgeslagen Partituur 2.vnl");

    ASSERT_TRUE(window->Tabs().ActivateScoreView(first));
    window->Run(Command::Close);
    window->Run(Command::NewTrebleScore);
    // Closing the first tab freed number 1 while 2 is still held, so the new score takes 1 and not
    // 3.
    EXPECT_EQ(copyName(Active()), L"Niet opgeslagen Partituur 1.vnl");

    // A copy on disk keeps its number, even without a tab.
    ASSERT_TRUE(WriteWholeFile(JoinPath(Session::Folder(), L"Niet opgeslagen Partituur 3.vnl"), AsBytes("x")));
    window->Run(Command::NewTrebleScore);
    // Tabs hold 1 and 2 and the file holds 3, so 4 is the first free number.
    EXPECT_EQ(copyName(Active()), L"Niet opgeslagen Partituur 4.vnl");
}

TEST_F(Recovery, OneAnswerForAllUnclosedScoresAndAnActiveTabThatDidNotComeBack) {
    const WideString other = WriteSong(L"ander.vnl", L"Ander");
    // Writes a session of two scores without copies, so the next start asks about reopening and
    // not about restoring. The window is gone before the file is written, so it cannot replace it.
    const auto leave = [&](int activeTab) {
        window.reset();
        ASSERT_TRUE(WriteSessionFile(SessionFile(), {{{song, L""}, {other, L""}}, activeTab}));
    };
    const auto forAll = [](const wchar_t* answer) {
        return Reaction{L"Niet-gesloten bestand", [answer](DialogItems question) {
                            gui::Click(gui::FindChild(question,
                                                      L"Voer dezelfde actie uit voor andere soortgelijke "
                                                      L"bestanden"));
                            gui::Click(gui::FindChild(question, answer));
                        }};
    };
    // Two documents give the indexes 0 and 1, so 3 names a tab that does not come back; the last
    // tab becomes active instead.
    leave(3);
    {
        const User user{forAll(L"Open")};
        Restart();
    }
    ASSERT_EQ(TabCount(), 2u);
    EXPECT_EQ(Active().GetScore().filePath, other);

    leave(0);
    {
        const User user{forAll(L"Nee")};
        Restart();
    }
    EXPECT_EQ(TabCount(), 0u);
}

/// A crash report names where the program stood: the frame's teardown starts when its window goes.
TEST_F(Recovery, ACrashWhileTheMainWindowGoesIsReportedAsOneInItsTeardown) {
    // The phase outlives the window, so the value from before is put back at the end for the tests
    // that follow.
    const int32_t before = CurrentProgramPhase();
    SetProgramPhase(ProgramPhase::MessageLoop);
    window->DestroyHwnd();
    EXPECT_EQ(CurrentProgramPhase(), static_cast<int32_t>(ProgramPhase::InterfaceTearDown));
    SetProgramPhase(before);
}

}  // namespace
}  // namespace varnelo
