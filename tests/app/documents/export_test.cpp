/*
 * Drives the export, print and menu commands of the real main window and checks the files,
 * settings and messages they leave. A window test opens a song, lists the dialogs it expects in
 * order and runs a command, which has ended when RunWith returns, so the results can be checked
 * straight after. Outside programs and downloadable components are replaced through scoped
 * services, declared after the object that they refer to so that they end first. Export settings
 * carry over between commands within a test, so the order of the exports matters.
 */
#include <dlgs.h>

#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/export/output_pages.h"
#include "app/export/score_printing.h"
#include "app/services/optional_services.h"
#include "editor/undo/actions.h"
#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/graphics/bitmap_spooler.h"
#include "vesk/core/components.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/settings.h"
#include "vesk/image/image_type.h"

namespace varnelo {
namespace {

class Export : public DocumentFixture {
protected:
    /// Fills two pages.
    static constexpr int LongSong = 20;

    // The User lives as long as the command, so the expected dialogs do not reach into the next
    // one. An empty list means that no dialog is expected.
    void RunWith(Command command, std::initializer_list<Reaction> reactions) {
        const User user(reactions);
        window->Run(command);
    }
};

// A sound extension counts only as the filters write it, and any part of one is let through for the export to refuse;
// PDF and pictures go by their extension in any case.
TEST(ExportTypes, SoundGoesByTheFiltersTextsAndTheRestByExtensionInAnyCase) {
    for (const wchar_t* path : {L"a.mid", L"a.wav", L"a.mp3", L"a.mi", L"a.", L"a.PDF", L"a.png", L"a.JPG"}) {
        EXPECT_TRUE(IsExportType(path)) << path;
    }
    for (const wchar_t* path : {L"a.MID", L"a.Wav", L"a.MP3", L"a", L"a.svg", L"a.vnl", L"a.mid.txt"})
        EXPECT_FALSE(IsExportType(path)) << path;
}

TEST_F(Export, TheGeneralCommandRemembersOnlyAFormatThatItKnows) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.pdf"))});
    EXPECT_EQ(window->Banner().Message(), L"Exporteer naar PDF succesvol voltooid.");
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.svg")), Dismiss(L"Fout bij exporteren")});
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.MID")), Dismiss(L"Fout bij exporteren")});
    // The two refused types have left the setting as the PDF export wrote it, without the dot.
    EXPECT_EQ(ReadSettingString(sections::Settings, L"ExportFormat"), L"pdf");
    // Part of a sound extension reaches the sound export, which refuses it; a handled export keeps its format.
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.mi")), Dismiss(L"Fout")});
    EXPECT_EQ(ReadSettingString(sections::Settings, L"ExportFormat"), L"mi");
    EXPECT_EQ(folder.Names(), (StringList{L"a.pdf", L"lied.vnl"}));
}

// Only giving up in a question of the export keeps the old format: an export that ran and ended, even without a file,
// was handled. The PDF route looks for room and remembers the folder before it asks anything.
TEST_F(Export, TheGeneralCommandKeepsTheOldFormatOnlyWhenAQuestionIsDeclined) {
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Lied"));
    tab.GetScore().watermark.imageEnabled = true;
    // No file is written there, so the watermark's picture is missing and the PDF export has
    // something to ask.
    tab.GetScore().watermark.imagePath = folder.Path(L"weg.png");
    const TempFolder elsewhere;
    // Sets another default folder first, so that the check below shows that the PDF export had
    // already changed it before it was declined.
    RememberFolderOf(elsewhere.Path(L"x.pdf"));
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.pdf")), Press(L"Bevestig Export", L"Annuleer")});
    EXPECT_EQ(ReadSettingString(sections::Settings, L"ExportFormat"), L"");
    EXPECT_EQ(GetDefaultFolder(), folder.Path());

    const TempFolder empty;
    // The folder has no components in it, so the codec for the .pgf picture cannot be had. The
    // export fails with an error, yet it ran to its end and its format is kept.
    ComponentFolder components(empty.Path(), L".dll");
    const ScopedService<ComponentProvider> provider(components);
    const Reaction accept = {L"Afbeelding", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); }};
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.pgf")), accept, Dismiss(L"Fout")});
    EXPECT_EQ(ReadSettingString(sections::Settings, L"ExportFormat"), L"pgf");
    RunWith(Command::Export, {PickFile(L"Exporteer", folder.Path(L"a.png")),
                              {L"Afbeelding", [](DialogItems dialog) { gui::Click(dialog.Item(IDCANCEL)); }}});
    // Cancelling the image options counts as declining, so png does not replace pgf.
    EXPECT_EQ(ReadSettingString(sections::Settings, L"ExportFormat"), L"pgf");
    EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});
}

// A score without a title is proposed as "Bestandsnaam", but not for sound, and each picker starts on its own type:
// the general one on the type last exported, at first MIDI.
TEST_F(Export, EachPickerProposesANameAndStartsOnItsOwnType) {
    Open(WriteSong(L"lied.vnl", L""));
    // Runs a command, checks the proposed name and the selected type in its picker, then cancels.
    // Because nothing is exported, no call changes the type that a later one starts on.
    const auto expect = [&](Command command, const wchar_t* title, const wchar_t* name, const wchar_t* pattern) {
        RunWith(command, {{title, [=](DialogItems dialog) {
                               EXPECT_EQ(gui::FindChildByClass(dialog, WC_EDITW).GetText(), name) << WideToUtf8(title);
                               // In the common file dialogs cmb1 is the list of file types; its
                               // selected text must contain the extension in the form that this
                               // picker writes.
                               const HWND types = GetDlgItem(dialog, cmb1);
                               const auto chosen = SendMessageW(types, CB_GETCURSEL, 0, 0);
                               wchar_t type[MAX_PATH] = {};
                               SendMessageW(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(type));
                               EXPECT_NE(std::wstring_view(type).find(pattern), std::wstring_view::npos)
                                   << WideToUtf8(title) << ": " << WideToUtf8(type);
                               gui::Click(dialog.Item(IDCANCEL));
                           }}});
    };
    expect(Command::Export, L"Exporteer Afbeelding", L"Bestandsnaam", L"(.mid)");
    expect(Command::ExportImage, L"Exporteer Afbeelding", L"Bestandsnaam", L"(*.png)");
    expect(Command::ExportPdf, L"Exporteer PDF", L"Bestandsnaam", L"(.pdf)");
    expect(Command::ExportMidi, L"Exporteer MIDI", L"", L"(.mid)");
    expect(Command::ExportAudio, L"Exporteer Audio", L"", L"(.wav)");
    EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});
}

// The image picker starts on the type of the last image export: at first PNG, and on none when the stored id names no
// type.
TEST_F(Export, TheImagePickerProposesTheTypeLastExported) {
    // The pair 33 and 34 tests the upper end: 33 still gives .wbmp, 34 gives an empty extension.
    // An absent setting is a separate case from an unknown id, since it falls back to .png.
    const struct {
        std::optional<int> stored;
        const wchar_t* proposed;
    } cases[] = {{std::nullopt, L".png"}, {3, L".jpg"}, {33, L".wbmp"}, {-1, L""}, {34, L""}};
    for (const auto& [stored, proposed] : cases) {
        if (stored) {
            ASSERT_TRUE(WriteSettingInt(sections::Settings, L"DefaultCodec", *stored));
        } else {
            std::ignore = DeleteSetting(sections::Settings, L"DefaultCodec");
        }
        EXPECT_EQ(DefaultImageExtension(), proposed) << stored.value_or(-99);
    }
    std::ignore = DeleteSetting(sections::Settings, L"DefaultCodec");
}

/// Keeps what it was asked to start, and starts nothing.
class RecordingSuite final : public ProgramSuite {
public:
    // Records each request in order, so a test can compare the programs and files started and see
    // that a refused export started none.
    void Run(HWND, SuiteProgram program, const WideString& file) override { started.push_back({program, file}); }
    std::vector<std::pair<SuiteProgram, WideString>> started;
};

TEST_F(Export, TheMixerGetsTheMidiFileJustExportedAndNothingElse) {
    RecordingSuite suite;
    const ScopedService<ProgramSuite> scoped(suite);
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto pick = [&](const wchar_t* name) {
        return Reaction{L"Exporteer MIDI", [path = folder.Path(name)](DialogItems dialog) {
                            // Every type that a score can be saved or exported as.
                            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, cmb1), CB_GETCOUNT, 0, 0),
                                      std::ssize(BuildSaveFileFilter()));
                            gui::FindChildByClass(dialog, WC_EDITW).SetText(path);
                            gui::Click(dialog.Item(IDOK));
                        }};
    };
    using Started = std::vector<std::pair<SuiteProgram, WideString>>;
    // This route takes .MID in capitals, which the general export command refuses.
    RunWith(Command::EditMidiInMixer, {pick(L"lied.MID")});
    EXPECT_EQ(suite.started, (Started{{SuiteProgram::Trackmere, folder.Path(L"lied.MID")}}));
    EXPECT_EQ(folder.Read(L"lied.MID").substr(0, 4), "MThd");

    // A picture is not sound: the export says so and the mixer stays closed, also when asked from the banner.
    RunWith(Command::EditMidiInMixer, {pick(L"lied.png"), Dismiss(L"Fout")});
    // After the failed export the command must not fall back on lied.MID from the earlier success;
    // the same goes for the cancelled picker below.
    RunWith(Command::OpenExportInMixer, {});
    RunWith(Command::EditMidiInMixer, {Dismiss(L"Exporteer MIDI")});
    RunWith(Command::OpenExportInMixer, {});
    EXPECT_EQ(suite.started.size(), 1);
    EXPECT_EQ(folder.Names(), (StringList{L"lied.MID", L"lied.vnl"}));
}

TEST_F(Export, TheSaveButtonsMenuSavesOnceAndExportsFourWaysOrFiveWithFilms) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    for (const bool films : {false, true}) {
        const ScopedFeatures features(films ? FeatureChoices::Only({Feature::ExportVideoItem})
                                            : FeatureChoices::AllOff());
        StringList expected = {L"Bewaar als Varnelo-project...",
                               L"",
                               L"Exporteer MIDI...",
                               L"Exporteer Audio...",
                               L"Exporteer Afbeelding...",
                               L"Exporteer PDF..."};
        if (films) expected.push_back(L"Exporteer Video...");
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(gui::MenuTexts(menu), expected);
            return std::nullopt;
        });
        window->Run(Command::SaveExportMenu);
    }
}

// The sound exports follow Play: a selection of silent bars has nothing to be heard.
TEST_F(Export, TheExportMenuOffersTheSoundOnlyOfWhatCanPlay) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    // Adds a third bar without notes after the two that WriteSong fills, so bar 2, counted from 0,
    // is silent.
    ASSERT_TRUE(view.ExecuteAction(NewAddBarAction(view.GetScore())));
    // The state is read inside the callback, while the menu is open, and handed out through grey:
    // MIDI, audio and PDF, in that order.
    const auto soundItemsGrey = [&] {
        std::vector<bool> grey;
        const gui::ExpectMenu user([&](HMENU menu) {
            for (const Command item : {Command::ExportMidi, Command::ExportAudio, Command::ExportPdf}) {
                grey.push_back((GetMenuState(menu, static_cast<UINT>(item), MF_BYCOMMAND) & MF_GRAYED) != 0);
            }
            return std::nullopt;
        });
        window->Run(Command::ExportMenu);
        return grey;
    };
    EXPECT_EQ(soundItemsGrey(), (std::vector{false, false, false}));
    // The range is a first bar and a count: {2, 1} is the silent bar alone, {1, 2} the last bar
    // with notes and the silent one.
    view.GetSelection().SelectBarRange({2, 1});
    EXPECT_EQ(soundItemsGrey(), (std::vector{true, true, false}));
    view.GetSelection().SelectBarRange({1, 2});
    EXPECT_EQ(soundItemsGrey(), (std::vector{false, false, false}));
}

TEST_F(Export, EachPageGetsAnImageAndNoneOverwritesAFileUnasked) {
    // The test depends on two pages, as the second one must collide with the file written below.
    ASSERT_EQ(Open(WriteSong(L"lied.vnl", L"Lied", LongSong)).GetScore().PageCount(), 2);
    folder.Write(L"a (2).png", "precious");
    const Reaction pick = PickFile(L"Exporteer Afbeelding", folder.Path(L"a.png"));
    const Reaction accept = {L"Afbeelding", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); }};
    RunWith(Command::ExportImage, {pick, accept, Press(L"Bestand bestaat al", L"Annuleer")});
    // After the refusal a (1).png is not there either, although nothing stood in its way: the
    // export is all or nothing.
    EXPECT_EQ(folder.Names(), (StringList{L"a (2).png", L"lied.vnl"}));
    EXPECT_EQ(folder.Read(L"a (2).png"), "precious");

    RunWith(Command::ExportImage, {pick, accept, Press(L"Bestand bestaat al", L"Overschrijven")});
    // A PNG file starts with one byte outside ASCII and then the letters PNG, hence the offset of
    // 1.
    for (const wchar_t* name : {L"a (1).png", L"a (2).png"}) EXPECT_EQ(folder.Read(name).substr(1, 3), "PNG");
    EXPECT_NE(folder.Read(L"a (1).png"), folder.Read(L"a (2).png"));
}

// A picture type whose codec is a component has it fetched before the pages are drawn; when that fails, what the
// installer said is all the user hears.
TEST_F(Export, APictureWhoseCodecCannotBeFetchedIsNotAttempted) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const TempFolder empty;
    ComponentFolder components(empty.Path(), L".dll");
    const ScopedService<ComponentProvider> provider(components);
    const Reaction accept = {L"Afbeelding", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); }};
    RunWith(Command::ExportImage, {PickFile(L"Exporteer Afbeelding", folder.Path(L"a.pgf")), accept, Dismiss(L"Fout")});
    EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});
    // The chosen type is remembered even though no picture was made.
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"DefaultCodec", 0), static_cast<int>(ImageType::Pgf));
}

// The compression component is installed when it is missing. The continuation runs only with the component, and a
// PDF is written without it all the same, uncompressed.
TEST_F(Export, APdfIsCompressedWhenTheComponentCanBeHad) {
    // Plays the source of components. While installed is false it has no path to give; asked lists
    // the downloads requested, and a download sets installed only when it ends as Done.
    struct Installer : ComponentProvider {
        bool installed = false;
        TaskResult answer = TaskResult::Done;
        std::vector<std::wstring> asked;
        std::optional<WideString> GetComponentPath(std::wstring_view id) override {
            return installed ? ComponentProvider::GetComponentPath(id) : std::nullopt;
        }
        TaskResult UpdateComponent(TaskContext& task, std::wstring_view id, std::wstring_view) override {
            asked.emplace_back(id);
            installed = answer == TaskResult::Done;
            // The failure is reported to the task that was passed in. The check on task.errors
            // further down therefore shows that EnsureZlibComponent keeps it from its caller.
            if (answer == TaskResult::Failed) task.ReportError(L"Kan niet downloaden");
            return answer;
        }
    };
    using enum ZlibComponentOutcome;
    const std::vector<std::wstring> none, zlib{L"zlib1v3"};
    struct Case {
        bool installed;
        TaskResult answer;
        bool succeeds;
        ZlibComponentOutcome outcome;
        bool ran;
        const std::vector<std::wstring>& asked;
    };
    // In the first two cases the component is there, so nothing may be downloaded and the answer
    // Failed plays no part. In the next two the download works and the outcome follows the
    // continuation. In the last two there is no component: the continuation does not run and its
    // result is irrelevant.
    const Case cases[] = {
        {true, TaskResult::Failed, true, Succeeded, true, none},
        {true, TaskResult::Failed, false, Failed, true, none},
        {false, TaskResult::Done, true, Succeeded, true, zlib},
        {false, TaskResult::Done, false, Failed, true, zlib},
        {false, TaskResult::Failed, true, Unavailable, false, zlib},
        {false, TaskResult::Cancelled, true, Unavailable, false, zlib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << static_cast<int>(c.answer) << c.succeeds);
        Installer installer;
        installer.installed = c.installed;
        installer.answer = c.answer;
        const ScopedService<ComponentProvider> provider(installer);
        RecordingTask task;
        bool ran = false;
        // The comma expression notes that the continuation ran and then returns the result that
        // the case prescribes.
        EXPECT_EQ(EnsureZlibComponent(task, [&] { return ran = true, c.succeeds; }), c.outcome);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(installer.asked, c.asked);
        EXPECT_EQ(task.errors, StringList{}) << "a larger PDF is no failure to tell";
    }

    Open(WriteSong(L"lied.vnl", L"Lied"));
    {
        Installer missing;
        missing.answer = TaskResult::Failed;
        const ScopedService<ComponentProvider> provider(missing);
        EXPECT_EQ(ExportPdfToPath(Exports(), Active().View(), folder.Path(L"plain.pdf")), TaskResult::Done);
        EXPECT_EQ(missing.asked, zlib);
    }
    // The failing provider is out of scope here, so the component comes from the one in force
    // before it.
    EXPECT_EQ(ExportPdfToPath(Exports(), Active().View(), folder.Path(L"packed.pdf")), TaskResult::Done);
    // FlateDecode is the PDF filter name for zlib data, so its presence tells the compressed file
    // from the plain one.
    EXPECT_EQ(folder.Read(L"plain.pdf").find("/FlateDecode"), std::string::npos);
    EXPECT_NE(folder.Read(L"packed.pdf").find("/FlateDecode"), std::string::npos);
}

TEST_F(Export, AFailureIsReportedAndLeavesTheOldFile) {
    const WideString pdf = folder.Write(L"a.pdf", "old");
    Open(WriteSong(L"lied.vnl", L"Lied"));
    {
        // Keeps the file open, so the export cannot replace it.
        const BufferedFile heldByAnother(pdf);
        const User user{Dismiss(L"Exporteer PDF")};
        EXPECT_EQ(ExportPdfToPath(Exports(), Active().View(), pdf), TaskResult::Failed);
    }
    // Nothing is written into the new score, and its MIDI export has to fail with a message.
    window->Run(Command::NewTrebleScore);
    const User user{Dismiss(L"Exporteer MIDI")};
    EXPECT_EQ(ExportMidiToPath(Exports(), Active().GetScore(), folder.Write(L"a.mid", "old")), TaskResult::Failed);
    EXPECT_EQ(folder.Read(L"a.pdf") + folder.Read(L"a.mid"), "oldold");
    // A temporary file left by either export would show up in this list.
    EXPECT_EQ(folder.Names(), (StringList{L"a.mid", L"a.pdf", L"lied.vnl"}));
}

TEST_F(Export, CompactPagesLeaveTheDocumentAlone) {
    window->Run(Command::NewTrebleScore);
    const std::optional<ByteBuffer> before = SerializeScore(Active().GetScore());
    const User user{Press(L"Akkoord en Tekst Modus", L"Compact Afdrukken")};
    // The dialog comes up inside Prepare, so the User has to exist before this call.
    const std::unique_ptr<OutputPages> output = OutputPages::Prepare(*window, Active().View());
    ASSERT_TRUE(output && output->IsCompact());
    // The pages have a score of their own in which the staff is collapsed; the document's must
    // stay as it was.
    EXPECT_TRUE(output->Pages().GetScore().GetStaff(0)->collapsed);
    EXPECT_EQ(SerializeScore(Active().GetScore()), before);
    EXPECT_FALSE(Active().View().IsModified());
}

TEST_F(Export, APdfFromThePreviewLeavesItsPaperToTheScoresLaterPrints) {
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Lied"));
    const ScorePages pages(tab.GetScore());
    ScoreOutput& output = *window;
    // A5, landscape, at half scale: the first two must reach the view's print settings, the scale
    // must not.
    ASSERT_TRUE(output.ExportPdf(*window, pages, {PaperId::A5, true, 0.5f}, folder.Path(L"a.pdf")));
    EXPECT_EQ(window->Banner().Message(), L"Exporteer naar PDF succesvol voltooid.");
    const ScoreEditorView& view = tab.View();
    EXPECT_TRUE(view.printPaperChosen);
    EXPECT_EQ(view.printSettings.paperId, PaperId::A5);
    EXPECT_TRUE(view.printSettings.landscape);
    // The scale was for that file only.
    EXPECT_EQ(view.printSettings.scale, 1.0f);
}

TEST_F(Export, ThePrinterGetsTheChosenPagesThatExist) {
    const ScorePages pages(Open(WriteSong(L"lied.vnl", L"Lied", LongSong)).GetScore());
    ScorePrintJob job(pages);
    // The spooler notes the job as a pair of angle brackets and each page as a pair of round ones.
    // Pages 2 to 9 of a two-page score come down to page 2 alone, so one round pair is left.
    for (const auto& [from, to, calls] : {std::tuple{1, 2, "<()()>"}, {2, 9, "<()>"}}) {
        BitmapSpooler spooler;
        PrintSettings settings;
        settings.fromPage = from;
        settings.toPage = to;
        EXPECT_EQ(RunPrintJob(spooler, settings, job).result, TaskResult::Done);
        EXPECT_EQ(spooler.calls, calls);
    }
    // Small differences in measured paper are accepted: 209.9 by 297.3 passes for A4, which is 210
    // by 297. A sheet of 216 by 279, 6 wider and 18 shorter, must give another message.
    EXPECT_EQ(PrintOutcomeText({209.9f, 297.3f}, pages.PageSize(), false), L"Afdrukken succesvol");
    EXPECT_NE(PrintOutcomeText({216, 279}, pages.PageSize(), false), L"Afdrukken succesvol");
}

}  // namespace
}  // namespace varnelo
