/*
 * Exports scores to film at three depths: through the settings dialog, through the command that
 * opens it and reports in the window's banner, and by calling the rendering directly. A dialog
 * test builds its User script before the call, because the call does not return until the script
 * has dealt with the dialog. Choices pass through the ExportVideo section of the settings, so an
 * accepted dialog affects the next one. The direct tests fill a VideoExportSettings by hand and
 * pass a RecordingTask, which keeps the errors and progress and can cancel.
 */
#include "app/export/video_export.h"

#include "app/export/video_export_command.h"
#include "app/export/video_export_dialog.h"
#include "app/frame/notices.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

// User scripts are keyed by caption, so this must match the dialog's title exactly.
constexpr wchar_t DialogTitle[] = L"Exporteer naar Video";

class VideoExportTest : public DocumentFixture {
protected:
    // The stored output folder is pointed at the scratch folder before each test, so films land
    // where the tests look for them.
    void SetUp() override { ASSERT_TRUE(WriteSettingString(L"ExportVideo", L"OutputFolder", folder.Path())); }
};

// One settings object goes through three dialogs: the first is cancelled, the second accepted, the
// third refused. The order matters, since the second checks what the first left stored.
TEST_F(VideoExportTest, TheDialogAsksForANameAndAWritableFolderAndRemembersTheChoices) {
    ASSERT_TRUE(WriteWholeFile(folder.Path(L"Lied.mkv"), ByteBuffer{1}));
    // A stored format beyond the list selects the first.
    ASSERT_TRUE(WriteSettingInt(L"ExportVideo", L"OutputFormat", 5));
    VideoExportSettings settings;
    settings.proposedName = L"";
    // Counts the overwrite question, so the test fails if the existing file is passed over in
    // silence or asked about twice.
    int asked = 0;
    User user({
        {DialogTitle,
         [&](DialogItems dialog) {
             gui::Screenshot(dialog.Handle(), L"export_video_dialog");
             EXPECT_EQ(gui::FindLayoutFaults(dialog.Handle()), StringList());
             // Five formats take positions 0 to 4, so the stored 5 is the first value past the
             // end. Position 4 is still valid and is stored further on.
             EXPECT_EQ(dialog.Combo(109).Count(), 5);
             EXPECT_EQ(dialog.Combo(109).GetSel(), 0);
             // A dialog of fixed size, to be closed but not minimised or maximised.
             EXPECT_EQ(GetWindowLongW(dialog.Handle(), GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
                       0);
             // Without a name the dialog stays.
             dialog.Item(IDOK).Send(BM_CLICK);
             gui::WaitForIdle();
             ASSERT_TRUE(IsWindowVisible(dialog.Handle()));
             gui::ReplaceText(dialog.Item(102), L"Lied");
             gui::Choose(dialog.Item(109), 1);  // mkv, which is there already.
             gui::Choose(dialog.Item(112), 2);  // 60 fps
             gui::Choose(dialog.Item(116), 2);  // the window's own shape
             dialog.CheckDlgItem(119, false);
             dialog.Item(IDOK).Send(BM_CLICK);
         }},
        {L"Bestand bestaat al",
         [&](DialogItems dialog) {
             ++asked;
             gui::FindChild(dialog, L"Annuleer").Send(BM_CLICK);  // The dialog stays, and the script cancels it.
         }},
    });
    EXPECT_FALSE(ShowExportVideoDialog(window->Handle(), settings));
    EXPECT_EQ(asked, 1);

    User again({{DialogTitle, [](DialogItems dialog) {
                     // The store still holds 5, which selects 0 again. Had the cancelled choice of
                     // mkv been saved, this would read 1.
                     EXPECT_EQ(dialog.Combo(109).GetSel(), 0) << "nothing was stored after the cancel";
                     gui::ReplaceText(dialog.Item(102), L"Lied");
                     gui::Choose(dialog.Item(109), 4);  // wmv, the last format offered
                     gui::Choose(dialog.Item(112), 2);
                     gui::Choose(dialog.Item(116), 2);
                     // Item 119 is the watermark's box: cleared here, it comes back as a false
                     // watermark and a false stored value.
                     dialog.CheckDlgItem(119, false);
                     dialog.Item(IDOK).Send(BM_CLICK);
                 }}});
    ASSERT_TRUE(ShowExportVideoDialog(window->Handle(), settings));
    // The path is put together from the folder, the typed name and the extension of the chosen
    // format.
    EXPECT_EQ(settings.outputPath, folder.Path(L"Lied.wmv"));
    EXPECT_EQ(settings.frameRate, 60);
    EXPECT_EQ(settings.aspect, VideoExportSettings::WindowShape);
    EXPECT_FALSE(settings.watermark);
    EXPECT_TRUE(settings.timeDisplay);
    // Lists are stored by position, not by meaning: the rate is stored as 2 while the settings
    // carry 60. Each default passed here differs from the expected value, so a key that was never
    // written fails the test.
    EXPECT_EQ(ReadSettingInt(L"ExportVideo", L"OutputFormat", 0), 4);
    EXPECT_EQ(ReadSettingInt(L"ExportVideo", L"FrameRate", 1), 2);
    EXPECT_FALSE(ReadSettingBool(L"ExportVideo", L"IncludeWartermark", true));

    // A folder that cannot be written in is refused and the default put back.
    User refused({{DialogTitle,
                   [](DialogItems dialog) {
                       gui::ReplaceText(dialog.Item(102), L"Lied");
                       gui::ReplaceText(dialog.Item(107), L"Q:\\bestaat\\niet");
                       dialog.Item(IDOK).Send(BM_CLICK);
                       // Read straight after the click, so the message box must already have been
                       // answered by the second entry of the script.
                       EXPECT_EQ(dialog.GetDlgItemString(107), DefaultVideoFolder());
                   }},
                  {L"Varnelo", [](DialogItems dialog) { dialog.Item(IDOK).Send(BM_CLICK); }}});
    EXPECT_FALSE(ShowExportVideoDialog(window->Handle(), settings));
}

TEST_F(VideoExportTest, FramesKeepTheWindowsHeightWithEvenSides) {
    // For the wide shape the height decides: 720 * 16 / 9 = 1280, whatever the window's width of
    // 1000. The odd 721 drops to 720, and 1001 by 599 drops to 1000 by 598. The unlisted aspect 7
    // gives the same frame as the window's shape.
    const struct {
        int32_t width, height, aspect;
        SIZE frame;
    } cases[] = {
        {1000, 720, VideoExportSettings::Wide, {1280, 720}},
        {1000, 721, VideoExportSettings::Wide, {1280, 720}},
        {1000, 600, VideoExportSettings::Television, {800, 600}},
        {1001, 599, VideoExportSettings::WindowShape, {1000, 598}},
        {1001, 599, 7, {1000, 598}},
    };
    for (const auto& test : cases) {
        VideoExportSettings settings;
        settings.windowWidth = test.width;
        settings.windowHeight = test.height;
        settings.aspect = test.aspect;
        const SIZE frame = settings.FrameSize();
        EXPECT_EQ(frame.cx, test.frame.cx) << test.width << "x" << test.height;
        EXPECT_EQ(frame.cy, test.frame.cy) << test.width << "x" << test.height;
    }
}

TEST_F(VideoExportTest, AScoreOfRestsGetsTheTipAndNoDialog) {
    // The score is saved and opened again because the command works on a tab of the window, not on
    // a bare score.
    const std::unique_ptr<Score> rests = MakeScore(1, 2);
    WriteMusic(*rests, "r:4 r r r | r:1");
    Layout(*rests);
    ASSERT_TRUE(WriteScoreFile(*rests, folder.Path(L"Stil.vnl")));
    Score& silent = Open(folder.Path(L"Stil.vnl")).GetScore();
    EXPECT_FALSE(HasAudibleNotes(silent));
    ScoreVideoExport().Export(*window, Active());  // No dialog is expected: one that opened would be left open.
    EXPECT_EQ(window->Banner().Message(),
              L"Kan partituur niet exporteren naar video. Er zijn geen hoorbare noten op uw partituur.");
    // A score with no music written into it counts as silent too, just like one of rests.
    EXPECT_FALSE(HasAudibleNotes(*MakeScore(1, 1)));
    EXPECT_TRUE(HasAudibleNotes(Open(WriteSong(L"Lied.vnl", L"Lied", 1)).GetScore()));
}

TEST_F(VideoExportTest, OnlyAScoreFileProposesItsNameAndACancelWritesNothing) {
    ScoreTab& tab = Open(WriteSong(L"Lied.vnl", L"Titel", 1));
    // Changed in memory only; no file of that name exists. The extra dots show that just the last
    // extension is dropped.
    tab.GetScore().filePath = folder.Path(L"Dans.van.de.feeen.vnl");
    {
        // The inner block ends this script before the next one for the same title is set up.
        const User user{
            {DialogTitle, [](DialogItems dialog) { EXPECT_EQ(dialog.GetDlgItemString(102), L"Dans.van.de.feeen"); }}};
        ScoreVideoExport().Export(*window, tab);
    }
    // An imported score, and one never saved, propose their title.
    for (const auto& [path, proposed] : {std::pair(L"Dans.mid", L"Titel"), std::pair(L"", L"Titel")}) {
        // An empty string stands for a score that was never saved.
        tab.GetScore().filePath = *path ? folder.Path(path) : WideString();
        const User user{
            {DialogTitle, [proposed](DialogItems dialog) { EXPECT_EQ(dialog.GetDlgItemString(102), proposed); }}};
        ScoreVideoExport().Export(*window, tab);
    }
    // Three dialogs have been cancelled by now, and the song written at the start is still the
    // only file.
    EXPECT_EQ(folder.Names(), StringList{L"Lied.vnl"});
}

TEST_F(VideoExportTest, TheCommandWritesTheFilmAndTellsWhereItWent) {
    ScoreTab& tab = Open(WriteSong(L"Lied.vnl", L"Lied", 1));
    // What an export that was killed left behind: no process has an odd id.
    const WideString leftovers[] = {
        folder.Path(L"Ander.mkv.4294967281-0.tmp"), JoinPath(UserTempFolder(), L"4294967281-8-0.mid"),
        JoinPath(UserTempFolder(), L"4294967281-8-1.wav"), JoinPath(UserTempFolder(), L"shmf4294967281-8-2.bin.tmp")};
    // The leftovers lie in both the output folder and the temporary folder, and the first belongs
    // to another film, Ander.mkv. Clearing up must therefore go by the process id in the name, not
    // by the film being written.
    for (const WideString& file : leftovers) ASSERT_TRUE(WriteWholeFile(file, ByteBuffer{1}));
    SetWindowPos(window->Handle(), nullptr, 0, 0, 400, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    User user({{DialogTitle, [](DialogItems dialog) {
                    EXPECT_EQ(dialog.GetDlgItemString(102), L"Lied") << "the score file's name is proposed";
                    gui::Choose(dialog.Item(109), 0);
                    gui::Choose(dialog.Item(112), 0);
                    // Position 2 takes the window's own shape, so the small window set above keeps
                    // the frames small.
                    gui::Choose(dialog.Item(116), 2);
                    dialog.Item(IDOK).Send(BM_CLICK);
                }}});
    ScoreVideoExport().Export(*window, tab);
    const WideString film = folder.Path(L"Lied.mp4");
    EXPECT_GT(FileSizeByName(film), 1000u);
    EXPECT_EQ(window->GetNotices().bannerFile, film);
    // Covers the export's own temporary file as well as the leftover one.
    EXPECT_TRUE(ListFolder(folder.Path(), L"*.tmp").empty());
    for (const WideString& file : leftovers) EXPECT_FALSE(FileExists(file)) << file;
}

TEST_F(VideoExportTest, ASoundRenderingThatBreaksDownFailsWithoutTheErrorBox) {
    // A damaged bank of instrument sounds where the installed one is looked for first.
    const DataFolderRoots& current = *ScopedDataFolders::Current();
    // Only the shared root is replaced; the user and temporary roots stay as the fixture set them.
    const ScopedDataFolders roots({current.user, folder.Path(L"gedeeld"), current.temp});
    const WideString sounds = JoinPath(JoinPath(JoinPath(folder.Path(L"gedeeld"), MakerName), ProductName), L"sounds");
    const WideString bank = JoinPath(sounds, L"instruments.sf2");
    ASSERT_TRUE(CreateFolderPath(sounds));
    ASSERT_TRUE(WriteWholeFile(bank, ByteBuffer{0x52, 0x49, 0x46, 0x46}));
    // Makes sure the lookup finds the damaged bank. With an installed one in its place the export
    // could succeed and the test would prove nothing.
    ASSERT_EQ(InstalledDataPath(L"sounds\\instruments.sf2"), bank);

    Score& score = Open(WriteSong(L"Lied.vnl", L"Lied", 1)).GetScore();
    VideoExportSettings settings;
    settings.windowWidth = 320;
    settings.windowHeight = 180;
    settings.outputPath = folder.Path(L"Lied.mp4");
    RecordingTask task;
    bool soundBrokeDown = false;
    EXPECT_EQ(ExportScoreVideo(score, settings, task, &soundBrokeDown), TaskResult::Failed);
    EXPECT_TRUE(soundBrokeDown) << "the window would add its error box to the rendering's own message";
    // Exactly one message: the rendering has reported its own failure, and the flag tells the
    // caller not to add a second.
    EXPECT_EQ(task.errors.size(), 1u);
    EXPECT_FALSE(FileExists(settings.outputPath));
}

TEST_F(VideoExportTest, ACancelWhileSeveralThreadsDrawTheFramesLeavesNoFile) {
    const std::unique_ptr<Score> score = MakeScore(2, 12);
    for (int staff = 0; staff < 2; ++staff) {
        std::string music = "C4:8 E4 G4 C5 D4:4 F4";
        // Counting starts at 1 because the string already holds the first bar, which makes twelve
        // in all.
        for (int bar = 1; bar < 12; ++bar) music += " | C4:8 E4 G4 C5 D4:4 F4";
        WriteMusic(*score, music, staff);
    }
    Layout(*score);
    VideoExportSettings settings;
    settings.windowWidth = 320;
    settings.windowHeight = 180;
    settings.drawingThreads = 3;
    settings.outputPath = folder.Path(L"Afgebroken.mp4");
    // The film's part of the progress runs from a half to the whole.
    RecordingTask task;
    // With the film's part starting at 0.5, a cancel at 0.7 comes at (0.7 - 0.5) / 0.5 = 40
    // percent of it, while frames are being drawn.
    task.cancelAtProgress = 0.7;
    EXPECT_EQ(ExportScoreVideo(*score, settings, task), TaskResult::Cancelled);
    EXPECT_TRUE(task.errors.empty());
    // Frames already being drawn on the other threads may still report, so the bound leaves them room.
    EXPECT_LT(task.progress.back(), 0.9) << "the export went on after the cancel";
    // The score was never saved, so the folder started empty, and any name in it would be a film
    // or a partial one.
    EXPECT_TRUE(folder.Names().empty()) << folder.Names().size() << " files";
    // Neither the performance nor its sound nor the encoder's memory stays behind.
    for (const wchar_t* pattern : {L"*.mid", L"*.wav", L"*.tmp"})
        EXPECT_TRUE(ListFolder(UserTempFolder(), pattern).empty());
}

}  // namespace
}  // namespace varnelo
