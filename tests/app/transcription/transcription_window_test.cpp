#include <commctrl.h>
#include <prsht.h>

#include "app/transcription/transcriber_service.h"
#include "app/transcription/transcription_items.h"
#include "app/transcription/transcription_settings.h"
#include "app/transcription/transcription_window.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/start/browser_stand_in.h"
#include "tests/fixtures/editor/undo/music_text.h"
#include "tests/fixtures/vesk/audio/speaker_recording.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/tone.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/scope.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/image/image_loading.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

/// The window's threshold slider and its label.
constexpr int ThresholdSlider = 6018;
constexpr int ThresholdLabel = 6017;
constexpr int LoadCommand = 1002;
constexpr int PlayStopCommand = 2001;
constexpr int ScrubCommand = 2006;
constexpr int ProgressBar = 6031;
constexpr int ImportCommand = 6026;
constexpr int VolumeSlider = 6013;
/// Of middle C, A0 being key 0.
constexpr int MiddleC = 39;

class TranscriptionWindowTest : public DocumentFixture {
protected:
    /// A mono tone at 44.1 kHz, as a WAV file in the test's folder.
    WideString WriteTone(const WideString& name, double hertz, int32_t milliseconds) {
        const WideString path = folder.Path(name);
        const SoundStreamRef tone = MakeTone({.frequency = hertz, .milliseconds = milliseconds});
        const SoundWriterRef writer = CreateWavWriter(16, path, 1, DefaultSampleRate);
        std::vector<float> block(MaxBlockFrames);
        for (int64_t left = tone->GetLength(); left > 0; left -= MaxBlockFrames) {
            const int frames = static_cast<int>(std::min<int64_t>(left, MaxBlockFrames));
            tone->Read(block.data(), frames);
            writer->Write(block.data(), frames);
        }
        EXPECT_TRUE(writer->Finish());
        return path;
    }

    void MoveSlider(TranscriptionWindow& transcriber, int position) {
        const NativeWindow slider = transcriber.Item(ThresholdSlider);
        slider.Send(TBM_SETPOS, TRUE, position);
        transcriber.Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), slider.Handle());
    }

    /// The first and the last column of a device context's rectangle in which anything is drawn darker than its top
    /// left corner.
    static std::pair<int, int> InkColumns(HDC dc, const RECT& rect) {
        const auto brightness = [dc](int x, int y) {
            const COLORREF pixel = GetPixel(dc, x, y);
            return GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel);
        };
        const int background = brightness(rect.left, rect.top);
        std::pair<int, int> columns = {rect.right, rect.left - 1};
        for (int x = rect.left; x < rect.right; ++x) {
            for (int y = rect.top; y < rect.bottom; ++y) {
                if (brightness(x, y) >= background - 96) continue;
                columns = {std::min(columns.first, x), x};
                break;
            }
        }
        return columns;
    }

    /// How many columns the text takes when it is drawn whole in the menus' font.
    static int WholeInkWidth(std::wstring_view text) {
        NONCLIENTMETRICSW metrics = {sizeof metrics};
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        const UniqueFont font(CreateFontIndirectW(&metrics.lfMenuFont));
        const UniqueDC dc(CreateCompatibleDC(nullptr));
        const RECT area = {0, 0, 400, 40};
        const UniqueBitmap bitmap(CreateBitmap(area.right, area.bottom, 1, 32, nullptr));
        const SelectedObject selectedBitmap(dc.get(), bitmap.get());
        const SelectedObject selectedFont(dc.get(), font.get());
        FillRect(dc.get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT place = {10, 10, 400, 40};
        DrawTextW(dc.get(), text.data(), static_cast<int>(text.size()), &place,
                  DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        const auto [first, last] = InkColumns(dc.get(), area);
        return last - first + 1;
    }

    static int MinimumHeight(const TranscriptionWindow& transcriber) {
        MINMAXINFO limits = {.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)}};
        transcriber.Send(WM_GETMINMAXINFO, 0, &limits);
        return limits.ptMinTrackSize.y;
    }

    static bool TipBannerShown(const TranscriptionWindow& transcriber) {
        return transcriber.Item(TipBanner::ControlId).IsVisible();
    }

    static size_t LitFrames(const TranscriptionAnalyzer& analyzer, int key) {
        size_t lit = 0;
        for (uint32_t frame = 0; frame < analyzer.FrameCount(); ++frame) {
            const FrameNotes notes = analyzer.Frame(frame);
            lit += std::ranges::count(notes.indices, key);
        }
        return lit;
    }
};

TEST_F(TranscriptionWindowTest, ARecordingLoadsIsAnalysedAndFollowsTheThreshold) {
    const WideString path = WriteTone(L"toon.wav", 261.63, 3000);
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), path));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    EXPECT_EQ(transcriber.GetText(), L"Vazid Udazodozevo - toon");
    EXPECT_EQ(transcriber.Item(ThresholdLabel).GetText(), L"AI-drempel (0.470):");
    const TranscriptionAnalyzer& analyzer = transcriber.Analyzer();
    ASSERT_TRUE(gui::WaitUntil([&] { return analyzer.IsFinished(); }, std::chrono::seconds(60)));
    gui::WaitForIdle();
    gui::Screenshot(transcriber, L"transcription_window");
    if (analyzer.State() == TranscriptionState::NoModel) GTEST_SKIP() << "the build has no transcription model";
    ASSERT_EQ(analyzer.State(), TranscriptionState::Done);
    EXPECT_GT(LitFrames(analyzer, MiddleC), analyzer.FrameCount() * 3 / 4);

    MoveSlider(transcriber, 1000);
    EXPECT_EQ(transcriber.Item(ThresholdLabel).GetText(), L"AI-drempel (1.000):");
    EXPECT_EQ(LitFrames(analyzer, MiddleC), 0U);
    MoveSlider(transcriber, 0);
    EXPECT_EQ(analyzer.Frame(analyzer.FrameCount() / 2).indices.size(), size_t{TranscriptionKeys});

    // Closing stores the sliders; the next window starts from them.
    MoveSlider(transcriber, 620);
    transcriber.Close();
    EXPECT_EQ(transcriber::Threshold.Read(), 620);
    TranscriptionWindow again({});
    ASSERT_TRUE(again.Open(window->Handle(), path));
    EXPECT_EQ(again.Item(ThresholdLabel).GetText(), L"AI-drempel (0.620):");
}

TEST_F(TranscriptionWindowTest, ARecordingTooShortForTheModelEndsItsProgressAtOnce) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"kort.wav", 440, 700)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    EXPECT_EQ(transcriber.Analyzer().State(), TranscriptionState::TooShort);
    gui::WaitForIdle();
    EXPECT_FALSE(transcriber.Item(ProgressBar).IsVisible());

    // Closing lets go of the network as well as of the recording.
    ASSERT_TRUE(transcriber.Analyzer().Network());
    EXPECT_GT(transcriber.Analyzer().Network()->LayerCount(), 0U);
    transcriber.Close();
    EXPECT_EQ(transcriber.Analyzer().Network()->LayerCount(), 0U);
    EXPECT_EQ(transcriber.Analyzer().FrameCount(), 0U);
}

TEST_F(TranscriptionWindowTest, TheWaveformIsMarkedShownOnceItPaintsDuringPlaybackAndSluitIsTheOkButton) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"kort.wav", 440, 700)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    // Until the recording first plays, the waveform's paints go unreported.
    gui::WaitForIdle();
    EXPECT_FALSE(gui::WaitUntil([&] { return transcriber.IsWavePainted(); }, std::chrono::milliseconds(600)));
    transcriber.SendCommand(PlayStopCommand);
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsWavePainted(); }));

    const NativeWindow close = transcriber.Item(IDOK);
    EXPECT_EQ(close.GetText(), L"Sluit");
    close.Send(BM_CLICK);
    ASSERT_TRUE(gui::WaitUntil([&] { return !transcriber.Exists(); }));
}

TEST_F(TranscriptionWindowTest, TheWaveformsMenuItemHidesItForGood) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"kort.wav", 440, 700)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    const NativeWindow wave = transcriber.Item(6002);
    ASSERT_TRUE(wave.IsVisible());
    // "Verberg Golfvenster" is item 4010 of the waveform's own menu.
    wave.Send(WM_COMMAND, 4010);
    ASSERT_TRUE(gui::WaitUntil([&] { return !wave.IsVisible(); }));
    EXPECT_FALSE(transcriber::ShowWave.Read());
    static_cast<void>(transcriber::ShowWave.Write(true));
}

TEST_F(TranscriptionWindowTest, AnOpenDialogThatIsCancelledKeepsTheRecordingButNotItsPath) {
    const WideString first = WriteTone(L"eerste.wav", 440, 1000);
    TranscriptionWindow transcriber({});
    {
        // Opened without a file, the window asks for one at once.
        const User user{Dismiss(L"Open Audiobestand")};
        ASSERT_TRUE(transcriber.Open(window->Handle(), {}));
        gui::WaitForIdle();
    }
    EXPECT_FALSE(transcriber.IsLoaded());
    transcriber.LoadRecording(first);
    ASSERT_TRUE(transcriber.IsLoaded());
    // A file that cannot be read ends the load once the streams it replaces are let go: the previous recording
    // stays loaded and shown, but has nothing left to play.
    const WideString broken = folder.Path(L"kapot.mp3");
    ASSERT_TRUE(WriteWholeFile(broken, AsBytes("geen geluid")));
    {
        // The reader says why, in a box of the system without a title of its own.
        const User user{Dismiss(L"Error")};
        transcriber.LoadRecording(broken);
    }
    EXPECT_TRUE(transcriber.IsLoaded());
    EXPECT_EQ(transcriber.RecordingPath(), first);
    transcriber.SendCommand(PlayStopCommand);
    EXPECT_FALSE(transcriber.IsPlaying());

    // Asking for another file clears the path first; a cancel leaves the streams and views as they were.
    {
        const User user{Dismiss(L"Open Audiobestand")};
        transcriber.SendCommand(LoadCommand);
    }
    EXPECT_TRUE(transcriber.IsLoaded());
    EXPECT_TRUE(transcriber.RecordingPath().empty());
}

TEST_F(TranscriptionWindowTest, APathOfMoreThan259CharactersIsRefusedWithAMessage) {
    // A file whose path takes all 259 characters loads.
    const WideString folderPath = folder.Path(L"");
    ASSERT_LT(folderPath.size(), 250u);
    const WideString longest = WriteTone(WideString(259 - folderPath.size() - 4, L'a') + L".wav", 440, 700);
    ASSERT_EQ(longest.size(), 259u);
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), longest));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    EXPECT_EQ(transcriber.RecordingPath(), longest);

    // One more is refused before anything is stopped or read, whether audio or MIDI.
    for (const wchar_t* extension : {L".wav", L".mid"}) {
        const WideString tooLong = folderPath + WideString(260 - folderPath.size() - 4, L'b') + extension;
        ASSERT_EQ(tooLong.size(), 260u);
        bool told = false;
        {
            gui::ExpectDialog message(L"Laad Audio", [&](DialogItems box) {
                const WideString text = Format(
                    L"Het pad van \"%s\" is langer dan 259 tekens. Verplaats het bestand "
                    L"naar een map met een korter pad en probeer het opnieuw.",
                    GetFileNamePart(tooLong));
                told = gui::FindChild(box, text).Handle() != nullptr;
                gui::PressKey(VK_RETURN);
            });
            transcriber.LoadRecording(tooLong);
        }
        EXPECT_TRUE(told) << WideToUtf8(extension);
        EXPECT_EQ(transcriber.RecordingPath(), longest);
        EXPECT_TRUE(transcriber.IsLoaded());
    }
}

// A WAV file is not converted first, so its damage is only seen when the window reads it.
TEST_F(TranscriptionWindowTest, ADamagedWavFileLoadsAndTheUserIsToldSo) {
    const WideString path = WriteTone(L"afgebroken.wav", 440, 2000);
    std::optional<ByteBuffer> bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    bytes->resize(bytes->size() / 2);
    ASSERT_TRUE(WriteWholeFile(path, *bytes));
    TranscriptionWindow transcriber({});
    bool told = false;
    {
        gui::ExpectDialog message(L"Laad Audio", [&](DialogItems box) {
            told = gui::FindChild(box,
                                  L"Het bestand \"afgebroken.wav\" is beschadigd. Wat niet gelezen kon worden, "
                                  L"is stilte van dezelfde lengte.")
                       .Handle() != nullptr;
            gui::PressKey(VK_RETURN);
        });
        ASSERT_TRUE(transcriber.Open(window->Handle(), path));
        ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(transcriber.RecordingPath(), path);
}

TEST_F(TranscriptionWindowTest, AMidiFileIsRenderedFirstAndItsRenderingGoesWithIt) {
    MidiSequence sequence(1);
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOn(0, 0, 60, 100));
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOff(960, 0, 60));
    const WideString midi = folder.Path(L"lied.mid");
    ASSERT_TRUE(WriteMidiFile(midi, sequence));
    const auto renderings = [] { return ListFolder(UserTempFolder()).size(); };
    const size_t before = renderings();
    {
        int minimumHeight = 0;
        {
            TranscriptionWindow empty({});
            ASSERT_TRUE(empty.Open(window->Handle(), {}));
            minimumHeight = MinimumHeight(empty);
            empty.Close();
        }
        TranscriptionWindow transcriber({});
        ASSERT_TRUE(transcriber.Open(window->Handle(), midi));
        ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
        // The rendering is the recording, and the title names it.
        const WideString rendering = transcriber.RecordingPath();
        EXPECT_TRUE(std::wstring_view(rendering).starts_with(std::wstring_view(UserTempFolder())));
        EXPECT_TRUE(HasExtension(rendering, L".wav"));
        EXPECT_EQ(transcriber.GetText(), L"Vazid Udazodozevo - " + GetFileTitle(rendering));
        EXPECT_TRUE(TipBannerShown(transcriber));
        // The banner's row is kept free of the rest.
        EXPECT_EQ(MinimumHeight(transcriber), minimumHeight + transcriber.DluToPixelsY(19));
        EXPECT_EQ(renderings(), before + 1);
        // A recording handed over or dropped replaces the rendering but leaves the MIDI source on offer.
        const WideString wave = WriteTone(L"daarna.wav", 440, 700);
        transcriber.LoadRecording(wave);
        EXPECT_EQ(transcriber.RecordingPath(), wave);
        EXPECT_EQ(renderings(), before);
        EXPECT_TRUE(TipBannerShown(transcriber));
        // Asking for another file forgets the MIDI source and closes the banner, even when the dialog is cancelled.
        {
            const User user{Dismiss(L"Open Audiobestand")};
            transcriber.SendCommand(LoadCommand);
        }
        EXPECT_FALSE(TipBannerShown(transcriber));
        EXPECT_TRUE(transcriber.IsLoaded());
        EXPECT_TRUE(transcriber.RecordingPath().empty());
        transcriber.Close();
    }
    EXPECT_EQ(renderings(), before);
}

// Only ".mid" is offered as a score; a ".midi" file is just audio to the window.
TEST_F(TranscriptionWindowTest, AMidiFileOfAnotherExtensionLoadsAsAudioWithoutTheBanner) {
    MidiSequence sequence(1);
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOn(0, 0, 60, 100));
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOff(960, 0, 60));
    const WideString midi = folder.Path(L"lied.midi");
    ASSERT_TRUE(WriteMidiFile(midi, sequence));
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), midi));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    EXPECT_EQ(transcriber.RecordingPath(), midi);
    EXPECT_EQ(transcriber.GetText(), L"Vazid Udazodozevo - lied");
    EXPECT_FALSE(TipBannerShown(transcriber));
}

// "Importeer" hands the MIDI file to the main window, which opens it as a score in place of the transcriber.
TEST_F(TranscriptionWindowTest, ImportingAMidiFileOpensItAsAScoreAndPutsTheWindowAway) {
    MidiSequence sequence(1);
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOn(0, 0, 60, 100));
    sequence.GetTrack(0).AddEvent(MidiEvent::NoteOff(960, 0, 60));
    const WideString midi = folder.Path(L"lied.mid");
    ASSERT_TRUE(WriteMidiFile(midi, sequence));
    TranscriberService service;
    const ScopedService<Transcriber> transcribing(service);
    service.OpenTranscriber(*window, midi);
    TranscriptionWindow* const transcriber = service.OpenWindow();
    ASSERT_TRUE(transcriber);
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber->IsLoaded(); }));
    {
        const User user({Press(L"MIDI-importopties", L"OK")});
        transcriber->SendCommand(ImportCommand);
        ASSERT_TRUE(gui::WaitUntil([&] { return TabCount() == 1; }));
    }
    EXPECT_FALSE(IsWindowVisible(transcriber->Handle()));
    service.OpenTranscriber(*window, {});
    EXPECT_TRUE(IsWindowVisible(transcriber->Handle()));
}

TEST_F(TranscriptionWindowTest, TheOptionsStoreWhatTheirPagesShow) {
    static_cast<void>(transcriber::RewindStep.Write(750));
    static_cast<void>(transcriber::Orientation.Write(2));
    ItemRect placed;
    const gui::ExpectDialog user(L"Opties", [&placed](DialogItems sheet) {
        placed = sheet.ScreenRect();
        // Both pages must have been shown for both to store their values.
        sheet.Send(PSM_SETCURSEL, 1, 0);
        gui::WaitForIdle();
        gui::Click(sheet.Item(IDOK));
    });
    EXPECT_TRUE(ShowTranscriptionSettings(window->Handle()));
    EXPECT_EQ(transcriber::RewindStep.Read(), 700);
    EXPECT_EQ(transcriber::Orientation.Read(), 1);  // neither was checked
    // Just inside the corner of the window that opened it.
    const ItemRect owner = NativeWindow(window->Handle()).ScreenRect();
    EXPECT_EQ(placed.x, owner.x + NativeWindow(window->Handle()).DluToPixelsX(2));
    EXPECT_EQ(placed.y, owner.y + NativeWindow(window->Handle()).DluToPixelsY(2));
}

// The second page is laid out when it is first shown. A colour chosen in its picker is the page's until OK stores it;
// Cancel forgets it.
TEST_F(TranscriptionWindowTest, AColourChosenForTheViewIsStoredOnlyByOK) {
    for (const bool confirmed : {false, true}) {
        static_cast<void>(transcriber::Background.Write(0));
        const gui::ExpectDialog user(L"Opties", [confirmed](DialogItems sheet) {
            const auto currentPage = [&] {
                return DialogItems(reinterpret_cast<HWND>(sheet.Send(PSM_GETCURRENTPAGEHWND)));
            };
            EXPECT_EQ(gui::FindLayoutFaults(currentPage()), StringList{});
            gui::Screenshot(sheet, L"transcription_general_options");
            sheet.Send(PSM_SETCURSEL, 1, 0);
            gui::WaitForIdle();
            const DialogItems page = currentPage();
            EXPECT_EQ(gui::FindLayoutFaults(page), StringList{});
            for (const ItemId id : {111, 112, 113, 114, 115, 116, 117, 118, 119, 120}) {
                EXPECT_FALSE(page.Item(id).RectInParent().IsEmpty()) << id;
            }
            {
                // The system's picker: its red, green and blue fields.
                const gui::ExpectDialog picker([](DialogItems colours) {
                    colours.Item(706).SetText(L"10");
                    colours.Item(707).SetText(L"20");
                    colours.Item(708).SetText(L"30");
                    gui::Click(colours.Item(IDOK));
                });
                gui::Click(page.Item(119));
            }
            gui::Screenshot(sheet, L"transcription_display_options");
            gui::Click(sheet.Item(confirmed ? IDOK : IDCANCEL));
        });
        EXPECT_EQ(ShowTranscriptionSettings(window->Handle()), confirmed);
        EXPECT_EQ(transcriber::Background.Read(), confirmed ? static_cast<int>(RGB(10, 20, 30)) : 0) << confirmed;
    }
}

TEST_F(TranscriptionWindowTest, TheHelpMenuOpensTheVideoTutorialsAndTheMakersPages) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 700)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    const HMENU bar = GetMenu(transcriber.Handle());
    StringList titles = gui::MenuTexts(bar);
    for (WideString& title : titles) title = WideString(Trim(title));
    EXPECT_EQ(titles, (StringList{L"&Bestand", L"Afspeelregeling", L"&Help"}));
    // Each title is drawn whole, to the tail of its last letter.
    RECT place;
    ASSERT_TRUE(GetMenuItemRect(transcriber.Handle(), bar, 1, &place));
    const ClientDC screen;
    const auto [first, last] = InkColumns(screen.get(), place);
    EXPECT_GE(last - first + 1, WholeInkWidth(L"Afspeelregeling"));
    EXPECT_EQ(gui::MenuTexts(GetSubMenu(bar, 0)),
              (StringList{L"Laad", L"Laad CD-tracks...", L"", L"Opties", L"", L"Sluit\t" + FormatKeyName(VK_ESCAPE)}));
    const HMENU help = GetSubMenu(bar, 2);
    EXPECT_EQ(gui::MenuTexts(help),
              (StringList{L"&Help-inhoud\tF1", L"", L"Varnelo Dovevirorazedozerivid Startpagina", L"Videotutorials",
                          L"Technische Ondersteuning", L"Varnelo Communityforum",
                          L"Verzend Suggestie voor Verbetering of Feedback", L"Verzend Foutrapport",
                          L"Orvik Software Startpagina", L"", L"&Over Varnelo Dovevirorazedozerivid..."}));
    constexpr int VideoTutorials = 9021;
    EXPECT_EQ(static_cast<int>(GetMenuItemID(help, 3)), VideoTutorials);

    // Without the maker's site there is no page to open, and the user is told so.
    {
        const User user{Dismiss(L"Niet Beschikbaar")};
        transcriber.SendCommand(VideoTutorials);
    }
    // With it, the item opens the tutorials' page in the browser; only the ids of items that exist are taken.
    const ScopedMakerHosts hosts({.web = L"web.test", .olderWeb = L"old.test"});
    const BrowserStandIn browser(folder);
    transcriber.SendCommand(VideoTutorials + 1);
    transcriber.SendCommand(VideoTutorials);
    EXPECT_EQ(browser.OpenedAddress(), L"https://old.test/viruruzi/nl/tutorial.html");

    // "Sluit" closes the window, as Escape does.
    transcriber.SendCommand(801);
    ASSERT_TRUE(gui::WaitUntil([&] { return !transcriber.Exists(); }));
}

TEST_F(TranscriptionWindowTest, ScrollingByLinesStepsThroughTheRecording) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    ASSERT_EQ(transcriber.PlayPosition(), 0U);
    transcriber.Send(WM_VSCROLL, SB_LINEDOWN, 0);
    const uint32_t step = transcriber.PlayPosition();
    EXPECT_GT(step, 0U);
    // A line down fast-forwards by a step, a line up rewinds, never before the start; other codes do not move.
    struct Case {
        int code;
        uint32_t position;
    };
    for (const Case c : {Case{SB_LINEDOWN, 2 * step}, Case{SB_PAGEDOWN, 2 * step}, Case{SB_LINEUP, step},
                         Case{SB_LINEUP, 0}, Case{SB_LINEUP, 0}}) {
        transcriber.Send(WM_VSCROLL, c.code, 0);
        EXPECT_EQ(transcriber.PlayPosition(), c.position) << c.code;
    }
}

// While stopped, each turn of the wheel is one step: forward for a positive turn, back for a negative one.
TEST_F(TranscriptionWindowTest, TheWheelStepsOncePerTurnWhileStopped) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    constexpr uint32_t Step = 8000;  // 500 ms at 16 kHz.
    struct Case {
        int turn;
        uint32_t position;
    };
    for (const Case c : {Case{WHEEL_DELTA, Step}, Case{3 * WHEEL_DELTA, 2 * Step}, Case{0, 2 * Step},
                         Case{-WHEEL_DELTA, Step}, Case{-1, 0}, Case{-WHEEL_DELTA, 0}}) {
        transcriber.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, c.turn), 0);
        EXPECT_EQ(transcriber.PlayPosition(), c.position) << c.turn;
    }
}

TEST_F(TranscriptionWindowTest, TheSeekButtonsAndTheirMenuItemsStepOnceACommand) {
    // Half a second both ways.
    ASSERT_TRUE(transcriber::RewindStep.Write(500));
    ASSERT_TRUE(transcriber::FastForwardStep.Write(500));
    constexpr uint32_t Step = 8000;
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    struct Case {
        int command;
        uint32_t position;
    };
    // Menu "Vooruitspoelen", the fast-forward button, menu "Terugspoelen", the rewind button.
    for (const Case c : {Case{2004, Step}, Case{5007, 2 * Step}, Case{2003, Step}, Case{5006, 0}, Case{5006, 0}}) {
        transcriber.SendCommand(c.command);
        EXPECT_EQ(transcriber.PlayPosition(), c.position) << c.command;
    }

    // A click of the mouse is one step, made 25 ms after the press when the button is held that long, and at the
    // click when it is let go sooner.
    gui::Activate(transcriber.Handle());
    const HWND forward = transcriber.Item(5007).Handle();
    for (const bool held : {true, false}) {
        const uint32_t before = transcriber.PlayPosition();
        gui::MoveMouse(forward, {4, 4});
        gui::MouseDown();
        if (held) {
            EXPECT_TRUE(gui::WaitUntil([&] { return transcriber.PlayPosition() == before + Step; }));
            Sleep(100);
            gui::WaitForIdle();
        }
        gui::MouseUp();
        gui::WaitForIdle();
        Sleep(60);
        gui::WaitForIdle();
        EXPECT_EQ(transcriber.PlayPosition(), before + Step) << held;
    }
}

// To the end goes to the recording's last frame, also while it plays, which then ends there by itself.
TEST_F(TranscriptionWindowTest, ToTheEndGoesToTheLastFrameAndPlaybackEndsThere) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    constexpr uint32_t Length = 3 * 16000;
    transcriber.SendCommand(6020);
    EXPECT_EQ(transcriber.PlayPosition(), Length);
    transcriber.SendCommand(6020);
    EXPECT_EQ(transcriber.PlayPosition(), Length);
}

// Playback that reaches the end by itself stays there, and the next play starts over. A scrub preview that gives way
// to playback is stopped by the user, so playback goes on from where the preview was moved to.
TEST_F(TranscriptionWindowTest, PlaybackStopsAtTheEndAndAScrubGivesWayWhereItWasMoved) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber::RewindStep.Write(500));
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 1000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    constexpr uint32_t Length = 16000;
    constexpr int RewindCommand = 2003;
    const auto latched = [&](int button) { return IsButtonLatched(transcriber.Item(button)); };
    const auto playsToTheEnd = [&] {
        return gui::WaitUntil([&] { return !transcriber.IsPlaying(); }, std::chrono::seconds(10)) &&
               transcriber.PlayPosition() == Length;
    };
    transcriber.SendCommand(PlayStopCommand);
    ASSERT_TRUE(playsToTheEnd());
    EXPECT_TRUE(latched(5003));
    EXPECT_FALSE(latched(5001));

    transcriber.SendCommand(RewindCommand);
    ASSERT_EQ(transcriber.PlayPosition(), Length - 8000);
    transcriber.SendCommand(ScrubCommand);
    ASSERT_TRUE(transcriber.IsPlaying());
    EXPECT_TRUE(latched(5004));
    transcriber.SendCommand(RewindCommand);  // An eighth of a step while the preview sounds.
    ASSERT_EQ(transcriber.PlayPosition(), Length - 9000);
    transcriber.SendCommand(ScrubCommand);
    EXPECT_TRUE(transcriber.IsPlaying());
    EXPECT_EQ(transcriber.PlayPosition(), Length - 9000);
    EXPECT_TRUE(latched(5001));
    EXPECT_FALSE(latched(5004));

    ASSERT_TRUE(playsToTheEnd());
    transcriber.SendCommand(PlayStopCommand);
    EXPECT_TRUE(transcriber.IsPlaying());
    EXPECT_LT(transcriber.PlayPosition(), Length / 2);
}

// The speed slider changes the tempo of what plays; the labels show the speed, the tuning and the threshold.
TEST_F(TranscriptionWindowTest, TheSlidersSetTheSpeedAndShowTheirValues) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    const auto move = [&](int slider, int position) {
        const NativeWindow bar = transcriber.Item(slider);
        bar.Send(TBM_SETPOS, TRUE, position);
        transcriber.Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), bar.Handle());
        return transcriber.Item(slider - 1).GetText();
    };
    transcriber.SendCommand(PlayStopCommand);
    ASSERT_TRUE(transcriber.IsPlaying());
    EXPECT_EQ(move(6012, 50), L"Snelheid (50%):");
    EXPECT_EQ(transcriber.PlaySpeed(), 0.5);
    EXPECT_TRUE(transcriber.IsPlaying());
    EXPECT_EQ(move(6012, 100), L"Snelheid (100%):");
    EXPECT_EQ(transcriber.PlaySpeed(), 1.0);
    struct Case {
        int slider;
        int position;
        const wchar_t* label;
    };
    for (const Case c : {Case{6016, 5, L"Afstemming (-0.5):"}, Case{6016, 20, L"Afstemming (+1.0):"},
                         Case{6016, 10, L"Afstemming (+0.0):"}, Case{ThresholdSlider, 5, L"AI-drempel (0.005):"},
                         Case{ThresholdSlider, 470, L"AI-drempel (0.470):"}}) {
        EXPECT_EQ(move(c.slider, c.position), c.label) << c.position;
    }
    transcriber.SendCommand(PlayStopCommand);
}

// Dragging the note view while the recording plays moves the play position and the views; playback plays on where
// it was until the drag ends, and then goes on from where the drag left the position.
TEST_F(TranscriptionWindowTest, PlaybackGoesOnFromWhereTheNoteViewWasDragged) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    constexpr uint32_t Target = 2 * 16000;
    transcriber.SendCommand(2001);
    ASSERT_TRUE(transcriber.IsPlaying());
    transcriber.Send(NotificationMessage(transcription_items::DraggedCode), Target, 0);
    // The player's position notices, still from before the dragged place, leave the dragged position alone.
    for (int tick = 0; tick < 6; ++tick) {
        gui::WaitForIdle();
        Sleep(50);
    }
    EXPECT_EQ(transcriber.PlayPosition(), Target);
    EXPECT_EQ(transcriber.Item(6003).GetText(), L"0:00:02.000");
    EXPECT_TRUE(transcriber.IsPlaying());
    transcriber.Send(NotificationMessage(transcription_items::DragEndedCode), 0, 0);
    ASSERT_TRUE(transcriber.IsPlaying());
    gui::WaitForIdle();
    // What is heard trails the new start by the sound still queued before it; playing on from where the player was
    // would land near the start.
    constexpr uint32_t QueuedSound = 16000 / 10;
    EXPECT_GE(transcriber.PlayPosition() + QueuedSound, Target);
    EXPECT_LT(transcriber.PlayPosition(), Target + 16000 / 2);
}

// With the loop on, playback repeats the note view's selection; to the end leaves the loop and plays on past it.
TEST_F(TranscriptionWindowTest, ToTheEndOfALoopPlaysOnPastTheSelection) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    constexpr uint32_t Length = 3 * 16000;
    const NativeWindow notes = transcriber.Item(6004);
    RECT area{};
    GetClientRect(notes.Handle(), &area);
    // The loop's begin and end from the note view's menu, a tenth and three tenths along the view's six seconds.
    for (const auto& [fraction, command] : {std::pair{0.1, 4001}, std::pair{0.3, 4002}}) {
        {
            const gui::ExpectMenu user([](HMENU) -> std::optional<int> { return std::nullopt; });
            gui::RightClick(notes.Handle(), POINT{static_cast<LONG>(area.right * fraction), area.bottom / 2});
            gui::WaitForIdle();
        }
        notes.Send(WM_COMMAND, command, 0);
    }
    // A whole selection turns the loop on.
    EXPECT_TRUE(IsButtonLatched(transcriber.Item(5002)));
    transcriber.SendCommand(2001);
    ASSERT_TRUE(transcriber.IsPlaying());
    // Round the selection, never past its end.
    uint32_t latest = 0;
    for (int tick = 0; tick < 40; ++tick) {
        gui::WaitForIdle();
        Sleep(50);
        latest = std::max(latest, transcriber.PlayPosition());
    }
    EXPECT_LT(latest, Length * 7 / 10);
    transcriber.SendCommand(6020);
    EXPECT_FALSE(IsButtonLatched(transcriber.Item(5002)));
    EXPECT_TRUE(gui::WaitUntil([&] { return transcriber.PlayPosition() == Length && !transcriber.IsPlaying(); },
                               std::chrono::seconds(10)));
}

// Play while the recording plays starts again from where it is, and is not taken for the recording's end: not with
// the loop over a selection that ends where the recording does either, whose end would start playback once more
// from within the player's own start.
TEST_F(TranscriptionWindowTest, PlayWhilePlayingStartsAgainFromWhereItIs) {
    constexpr int PlayButton = 5001;
    constexpr int StopButton = 5003;
    constexpr uint32_t Length = 16000;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop to the end" : "no loop");
        TranscriptionWindow transcriber({});
        ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 1000)));
        ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
        if (loop) {
            // From a tenth of the view's six seconds to past the recording's one, which ends the selection there.
            const NativeWindow notes = transcriber.Item(6004);
            RECT area{};
            GetClientRect(notes.Handle(), &area);
            for (const auto& [fraction, command] : {std::pair{0.1, 4001}, std::pair{0.5, 4002}}) {
                {
                    const gui::ExpectMenu user([](HMENU) -> std::optional<int> { return std::nullopt; });
                    gui::RightClick(notes.Handle(), POINT{static_cast<LONG>(area.right * fraction), area.bottom / 2});
                    gui::WaitForIdle();
                }
                notes.Send(WM_COMMAND, command, 0);
            }
            ASSERT_TRUE(IsButtonLatched(transcriber.Item(5002)));
        }
        for (int press = 0; press < 3; ++press) {
            transcriber.SendCommand(PlayButton);
            ASSERT_TRUE(transcriber.IsPlaying()) << press;
            EXPECT_LT(transcriber.PlayPosition(), Length) << press;
            EXPECT_TRUE(IsButtonLatched(transcriber.Item(PlayButton))) << press;
            EXPECT_FALSE(IsButtonLatched(transcriber.Item(StopButton))) << press;
            gui::WaitForIdle();
            Sleep(100);
        }
        transcriber.SendCommand(StopButton);
        EXPECT_FALSE(transcriber.IsPlaying());
    }
}

// The scroll bar moves what sounds to where it is dragged: the scrub preview keeps sounding there, and playback plays
// on from there. Each position the player reports is the play position, the preview's too.
TEST_F(TranscriptionWindowTest, TheScrollBarMovesWhatSoundsAndThePlayerSaysWhereItIs) {
    constexpr int PlayButton = 5001;
    constexpr int ScrubButton = 5004;
    constexpr uint32_t Length = 12 * 16000;
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"lang.wav", 440, 12000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    const NativeWindow bar = transcriber.Item(transcription_items::HorizontalScrollId);
    ASSERT_TRUE(bar.IsVisible());
    const auto scroll = [&](int lines) {
        for (int line = 0; line < lines; ++line) transcriber.Send(WM_HSCROLL, SB_LINEDOWN, bar.Handle());
        return transcriber.PlayPosition();
    };
    // Five lines of ten, of what the bar moves over: 2,000 less its page.
    const uint32_t scrolled = scroll(5);
    EXPECT_GT(scrolled, Length / 40);
    EXPECT_LT(scrolled, Length / 10);

    transcriber.SendCommand(ScrubCommand);
    ASSERT_TRUE(transcriber.IsPlaying());
    const uint32_t further = scroll(5);
    EXPECT_GT(further, scrolled);
    EXPECT_TRUE(IsButtonLatched(transcriber.Item(ScrubButton)));
    EXPECT_FALSE(IsButtonLatched(transcriber.Item(PlayButton)));
    // The preview repeats a window of 7,500 samples around its centre, and the position goes round with it.
    EXPECT_TRUE(gui::WaitUntil([&] { return transcriber.PlayPosition() != further; }));
    for (int tick = 0; tick < 10; ++tick) {
        gui::WaitForIdle();
        Sleep(30);
        EXPECT_LE(transcriber.PlayPosition(), further + 3750);
        EXPECT_GE(transcriber.PlayPosition() + 3750, further);
    }

    transcriber.SendCommand(PlayButton);
    ASSERT_TRUE(transcriber.IsPlaying());
    const uint32_t playing = scroll(5);
    EXPECT_TRUE(transcriber.IsPlaying());
    EXPECT_TRUE(IsButtonLatched(transcriber.Item(PlayButton)));
    gui::WaitForIdle();
    // What is heard trails the seek by the sound still queued before it.
    EXPECT_GE(transcriber.PlayPosition() + 16000 / 10, playing);
    transcriber.SendCommand(5003);
}

TEST_F(TranscriptionWindowTest, TheVolumeSliderAtItsLowestIsSilenceAlsoThroughDirectSound) {
    OutputDeviceSetting directSound;
    directSound.kind = OutputDeviceKind::DirectSound;
    ASSERT_TRUE(WriteOutputDeviceSetting(directSound, sections::Settings, transcriber::OutputDeviceValue));
    const ScopeExit restore(
        [] { static_cast<void>(WriteOutputDeviceSetting({}, sections::Settings, transcriber::OutputDeviceValue)); });
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 600)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    const NativeWindow volume = transcriber.Item(VolumeSlider);
    const HWND bar = FindWindowExW(volume.Handle(), nullptr, TRACKBAR_CLASSW, nullptr);
    ASSERT_TRUE(bar);
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    volume.Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 0), bar);

    SpeakerRecording recording(3000);
    ASSERT_TRUE(recording.IsRecording());
    transcriber.SendCommand(PlayStopCommand);
    ASSERT_TRUE(transcriber.IsPlaying());
    ASSERT_TRUE(gui::WaitUntil([&] { return !transcriber.IsPlaying(); }));
    Sleep(500);  // The recording comes in later than the sound goes out.
    const std::vector<int16_t> heard = recording.Stop();
    ASSERT_FALSE(heard.empty());
    // At -48 dB the tone would still swing by some thirty steps.
    EXPECT_EQ(std::ranges::max(heard, {}, [](int16_t sample) { return std::abs(sample); }), 0);
}

TEST_F(TranscriptionWindowTest, TheRecordingAndTheScoreNeverPlayAtOnce) {
    Open(WriteSong(L"lied.vnl", L"Lied", 8));
    TranscriberService service;
    const ScopedService<Transcriber> transcribing(service);
    service.OpenTranscriber(*window, WriteTone(L"toon.wav", 440, 8000));
    TranscriptionWindow* const transcriber = service.OpenWindow();
    ASSERT_TRUE(transcriber);
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber->IsLoaded(); }));

    // The score that starts silences the recording.
    transcriber->SendCommand(PlayStopCommand);
    ASSERT_TRUE(transcriber->IsPlaying());
    window->Run(Command::TogglePlayback);
    EXPECT_TRUE(window->Sound().IsPlaying());
    EXPECT_FALSE(transcriber->IsPlaying());

    // The recording that starts, or its scrubbing, silences the score.
    transcriber->SendCommand(PlayStopCommand);
    EXPECT_TRUE(transcriber->IsPlaying());
    EXPECT_FALSE(window->Sound().IsPlaying());
    window->Run(Command::TogglePlayback);
    ASSERT_TRUE(window->Sound().IsPlaying());
    transcriber->SendCommand(ScrubCommand);
    EXPECT_TRUE(transcriber->IsPlaying());
    EXPECT_FALSE(window->Sound().IsPlaying());

    // The command of the play-stop keys does what the menu's does.
    constexpr int PlayStopKeyCommand = 6021;
    transcriber->SendCommand(PlayStopKeyCommand);
    EXPECT_FALSE(transcriber->IsPlaying());
    transcriber->SendCommand(PlayStopKeyCommand);
    EXPECT_TRUE(transcriber->IsPlaying());
}

TEST_F(TranscriptionWindowTest, KeysTypedInTheWindowAreItsOwnAndLeaveTheScoreAlone) {
    Open(WriteSong(L"lied.vnl", L"Lied", 2));
    const std::string music = MusicText(Active().GetScore());
    TranscriberService service;
    const ScopedService<Transcriber> transcribing(service);
    service.OpenTranscriber(*window, WriteTone(L"toon.wav", 440, 3000));
    TranscriptionWindow* const transcriber = service.OpenWindow();
    ASSERT_TRUE(transcriber);
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber->IsLoaded(); }));
    window->Run(Command::SelectAllBars);

    gui::Activate(*transcriber);
    for (const KeyCode key : {KeyCode{VK_DELETE}, KeyCode{'1'}, KeyCode{CtrlKey | 'X'}}) gui::PressKey(key);
    EXPECT_EQ(MusicText(Active().GetScore()), music);
    gui::PressKey(VK_SPACE);
    EXPECT_TRUE(transcriber->IsPlaying());
    gui::PressKey(VK_SPACE);
    EXPECT_FALSE(transcriber->IsPlaying());
}

TEST_F(TranscriptionWindowTest, TheArrowKeysSeekAlsoWhileASliderHasTheFocus) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"toon.wav", 440, 3000)));
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.IsLoaded(); }));
    gui::Activate(transcriber);
    const NativeWindow speed = transcriber.Item(transcription_items::SpeedId);
    SetFocus(speed.Handle());
    const auto before = speed.Send(TBM_GETPOS, 0, 0);
    gui::HoldKey(VK_RIGHT);
    ASSERT_TRUE(gui::WaitUntil([&] { return transcriber.PlayPosition() > 0; }));
    gui::ReleaseKey(VK_RIGHT);
    EXPECT_EQ(transcriber.PlayPosition(), 8000u);
    EXPECT_EQ(speed.Send(TBM_GETPOS, 0, 0), before);
}

TEST_F(TranscriptionWindowTest, ItsToolbarStandsAboveTheRecordingAndNamesTheKeysOfItsButtons) {
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"kort.wav", 440, 700)));
    const NativeWindow toolbar = transcriber.Item(WindowToolbar::ControlId);
    ASSERT_TRUE(toolbar.IsVisible());
    gui::Screenshot(transcriber, L"transcription-toolbar");
    EXPECT_LE(toolbar.RectInParent().Bottom(), transcriber.Item(transcription_items::WaveId).RectInParent().y);
    const auto tip = [&](int command) {
        wchar_t text[260] = {};
        NMTBGETINFOTIPW request{};
        request.hdr = {toolbar.Handle(), static_cast<UINT_PTR>(WindowToolbar::ControlId), TBN_GETINFOTIPW};
        request.iItem = command;
        request.pszText = text;
        request.cchTextMax = static_cast<int>(std::size(text));
        transcriber.Send(WM_NOTIFY, WindowToolbar::ControlId, reinterpret_cast<LPARAM>(&request));
        return WideString(text);
    };
    EXPECT_EQ(tip(LoadCommand), L"Open een nieuw bestand (Ctrl+O)");
    EXPECT_EQ(tip(toolbar_command::Suite), L"Open de Orvik Suite");
    EXPECT_EQ(tip(IDHELP), L"Toon de handleiding (F1)");

    // The caption's open and options pictures are stored at each scale under their own numbers, high as they are.
    for (const Picture picture : {picture::TranscriptionOpen, picture::CaptionOptions}) {
        for (const auto& [type, side] :
             {std::pair<const wchar_t*, int>{RT_RCDATA, 16}, {L"PICTURE150", 24}, {L"PICTURE200", 32}}) {
            const RasterImage stored =
                LoadImageFromResource(MAKEINTRESOURCEW(static_cast<int>(picture)), ImageType::Png, nullptr, type);
            EXPECT_EQ(stored.Width(), side) << static_cast<int>(picture);
        }
    }

    // The loop has the key that types "L" on this keyboard.
    const Shortcuts keys = transcription_items::TranscriptionShortcuts();
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_EQ(FindShortcutKey(keys, transcription_items::LoopCommand), KeyCode{LOBYTE(VkKeyScanW(L'l'))});
}

TEST_F(TranscriptionWindowTest, TheTransportRowDropsTheTimeAndThenTheMeterAsItNarrows) {
    using namespace transcription_items;
    TranscriptionWindow transcriber({});
    ASSERT_TRUE(transcriber.Open(window->Handle(), WriteTone(L"rij.wav", 440, 700)));
    // Left to right, as the row stands whatever its width.
    const int row[] = {PlayId,  StopId, StartId,  RewindId,    ForwardId,     ScrubId, LoopId,
                       SpeedId, GainId, TuningId, ThresholdId, TimeDisplayId, MeterId, VolumeId};
    const int labels[] = {SpeedLabelId, GainLabelId, TuningLabelId, ThresholdLabelId};
    const auto shown = [&](int id) { return transcriber.Item(id).IsVisible(); };
    bool timeWithoutMeter = false;
    bool neither = false;
    for (const int orientation : {0, 1}) {
        for (int width = 2400; width >= 500; width -= 20) {
            SCOPED_TRACE(Format(L"orientation %d, %d pixels", orientation, width));
            transcriber.LayoutAt({0, 0, width, 700});
            ASSERT_TRUE(!shown(MeterId) || shown(TimeDisplayId)) << "the meter stays only after the time display";
            timeWithoutMeter |= shown(TimeDisplayId) && !shown(MeterId);
            neither |= !shown(TimeDisplayId) && !shown(MeterId);
            int right = 0;
            const int top = transcriber.Item(SpeedLabelId).RectInParent().y;
            for (const int id : row) {
                if (!shown(id)) continue;
                const ItemRect place = transcriber.Item(id).RectInParent();
                EXPECT_GE(place.x, right) << id << " overlaps the control before it";
                EXPECT_LE(place.Right(), width) << id;
                EXPECT_GE(place.y, top) << id << " leaves the row";
                right = place.Right();
            }
            for (size_t i = 0; i < std::size(labels); ++i) {
                const ItemRect label = transcriber.Item(labels[i]).RectInParent();
                const ItemRect slider = transcriber.Item(row[7 + i]).RectInParent();
                EXPECT_LE(label.Bottom(), slider.y);
                EXPECT_GE(label.x, slider.x);
                EXPECT_LE(label.Right(), slider.Right());
            }
            const int views = std::max(transcriber.Item(KeyboardId).RectInParent().Bottom(),
                                       transcriber.Item(NoteViewId).RectInParent().Bottom());
            EXPECT_LE(views, top);
        }
        for (const int width : {1700, 0}) {
            // Its narrowest is what the window allows.
            SetWindowPos(transcriber.Handle(), nullptr, 0, 0, width, 760, SWP_NOMOVE | SWP_NOZORDER);
            gui::WaitForIdle();
            gui::Screenshot(transcriber.Handle(), Format(L"transcription-row-%d-%d", orientation, width));
            EXPECT_EQ(gui::FindLayoutFaults(transcriber.Handle()), StringList{}) << width;
        }
        transcriber.Send(NotificationMessage(OrientationCode), 0, 0);
    }
    EXPECT_TRUE(timeWithoutMeter);
    EXPECT_TRUE(neither);
}

}  // namespace
}  // namespace varnelo
