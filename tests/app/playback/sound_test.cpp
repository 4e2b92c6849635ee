#include "app/export/export_routes.h"
#include "app/frame/item_ids.h"
#include "app/playback/audio_rendering.h"
#include "app/playback/instrument_rack.h"
#include "app/playback/instrument_window.h"
#include "app/playback/note_preview.h"
#include "app/playback/playback_settings.h"
#include "app/playback/score_playback.h"
#include "app/playback/sound_outputs.h"
#include "editor/dialogs/options/program_settings.h"
#include "interchange/performance/performance_builder.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/editor/undo/music_text.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/audio/fake_midi_keyboard.h"
#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/audio/test_plugins.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/audio_effect.h"
#include "vesk/audio/codecs/decoder_workers.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/playback_mixer.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/audio/tone.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/scope.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

/// Outputs by these names and no inputs; none can be opened.
class NamedOutputs final : public MidiDevices {
public:
    explicit NamedOutputs(StringList names) : names_(std::move(names)) {}

    StringList OutputNames() override { return names_; }
    std::unique_ptr<MidiPort> CreateOutput(int, MidiPort::Callbacks) override { return nullptr; }
    StringList InputNames() override { return {}; }
    std::unique_ptr<MidiInputPort> OpenInput(int, MidiInputPort::Receiver) override { return nullptr; }

private:
    StringList names_;
    ScopedService<MidiDevices> service_{*this};
};

TEST(MidiOutputChoice, TheStoredNameMustMatchExactlyElseTheFirstDeviceIsTaken) {
    NamedOutputs outputs({L"Synthesizer", L"", L"Poort B"});
    const struct {
        const wchar_t* stored;
        int device;
    } cases[] = {{L"Poort B", 2}, {L"poort b", 0}, {L"Poort", 0}, {L"", 0}, {L"Synthesizer", 0}};
    for (const auto& c : cases) {
        setting::MidiOutputDevice.Write(c.stored);
        EXPECT_EQ(GetMidiOutputDeviceIndex(), c.device) << WideToUtf8(c.stored);
    }
}

// A preview is heard on a staff's instrument only once that is loaded; a note through MIDI stops whatever the player
// sounds, unless that is the metronome.
TEST(NotePreviews, UseOnlyALoadedInstrumentAndAMidiNoteStopsThePlayer) {
    TestPlugins plugins;
    FakeMidiKeyboard keyboard;
    const std::unique_ptr<Score> score = MakeScore(2, 1);
    score->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
    SoundOutputs outputs;
    InstrumentRack rack;
    NotePreview preview(nullptr, outputs, rack);
    MidiSequence note(1);
    note.GetTrack(0).events = {MidiEvent::NoteOn(0, 0, 69, 90), MidiEvent::NoteOff(960, 0, 69)};

    const auto notesSent = [&] { return std::ranges::count_if(keyboard.sentNow, &MidiEvent::IsNoteOn); };

    EXPECT_FALSE(preview.Play(score->staves[0], note, false));
    EXPECT_TRUE(outputs.player.IsStopped());
    EXPECT_EQ(notesSent(), 1);
    // Just before its note, the first preview already ends whatever sounded on the first channel.
    const auto noteOn = std::ranges::find_if(keyboard.sentNow, &MidiEvent::IsNoteOn);
    ASSERT_NE(noteOn, keyboard.sentNow.begin());
    EXPECT_EQ(std::prev(noteOn)->status, 0xB0);
    EXPECT_EQ(std::prev(noteOn)->data1, 123);
    EXPECT_EQ(std::prev(noteOn)->data2, 0);
    EXPECT_EQ(rack.LiveInstrumentOf(score->staves[0]), nullptr);

    PlainTaskContext task;
    ASSERT_TRUE(rack.InstrumentOf(score->staves[0], task));
    EXPECT_TRUE(preview.Play(score->staves[0], note, false));
    ASSERT_FALSE(outputs.player.IsStopped());
    EXPECT_EQ(notesSent(), 1);
    EXPECT_TRUE(preview.Play(score->staves[1], note, false));
    EXPECT_TRUE(outputs.player.IsStopped());
    EXPECT_EQ(notesSent(), 2);

    ASSERT_TRUE(outputs.PlayStream(nullptr, MakeTone({.milliseconds = 5000})));
    EXPECT_FALSE(preview.Play(score->staves[1], note, true));
    EXPECT_FALSE(outputs.player.IsStopped()) << "the metronome sounds on";
    EXPECT_EQ(notesSent(), 3);
    EXPECT_TRUE(preview.Play(score->staves[1], note, false));
    EXPECT_TRUE(outputs.player.IsStopped());
    EXPECT_EQ(notesSent(), 4);

    // Ending every note says so on channel 1 also when nothing was previewed, and on each channel that a preview used.
    const auto notesEndedOn = [&] {
        std::vector<int> channels;
        for (const MidiEvent& event : std::exchange(keyboard.sentNow, {})) {
            if (event.ShortMessage() ==
                MidiEvent::Control(0, event.Channel(), MidiController::AllNotesOff, 0).ShortMessage()) {
                channels.push_back(event.Channel());
            }
        }
        return channels;
    };
    preview.SendAllNotesOff();
    notesEndedOn();
    preview.SendAllNotesOff();
    EXPECT_EQ(notesEndedOn(), std::vector{0});
    MidiSequence drum(1);
    drum.GetTrack(0).events = {MidiEvent::NoteOn(0, 9, 38, 90)};
    EXPECT_FALSE(preview.Play(score->staves[1], drum, false));
    notesEndedOn();
    preview.SendAllNotesOff();
    EXPECT_EQ(notesEndedOn(), (std::vector{0, 9}));
}

// The performance appends one track per played staff in score order; each staff is heard on its own instrument, and
// only the notes of staves without one are left to MIDI.
TEST(InstrumentRack, PlaysEachStaffOnItsOwnInstrument) {
    TestPlugins plugins;
    const std::unique_ptr<Score> score = MakeScore(3, 1);
    for (const auto& [staff, music] : {std::pair{0, "C4:1"}, {1, "E4:1"}, {2, "G4:1"}})
        WriteMusic(*score, music, staff);
    score->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
    score->staves[1].played = false;
    MidiSequence performance;
    NoteLinkTable links;
    PlainTaskContext task;
    ASSERT_EQ(PerformanceBuilder(performance, *score, links).Build(task), TaskResult::Done);
    ASSERT_EQ(performance.GetTrackCount(), 2);

    PlaybackMixer mixer;
    InstrumentRack rack;
    EXPECT_EQ(rack.MixInstruments(*score, performance, mixer, task, 0).voiceCount, 1);
    std::vector<int> leftToMidi;
    for (const MidiTrack& track : performance.Tracks()) {
        for (const MidiEvent& event : track.events) {
            if (event.IsNoteOn() && !event.silent) leftToMidi.push_back(event.data1);
        }
    }
    EXPECT_EQ(leftToMidi, std::vector{67});
}

// Of the progress that an audio export leaves for the rendering (here half of the whole), writing the MIDI file takes
// the first half without instruments; beside an instrument it takes a tenth of the whole, and its rendering the next.
TEST(AudioRendering, TheMidiFileAndItsRenderingTakeTheirShares) {
    TestPlugins plugins;
    TempFolder folder;
    const std::unique_ptr<Score> score = MakeScore(2, 1);
    WriteMusic(*score, "C4:1", 0);
    WriteMusic(*score, "E4:1", 1);
    const auto firstProgress = [&] {
        MidiSequence performance;
        NoteLinkTable links;
        PlainTaskContext building;
        EXPECT_EQ(PerformanceBuilder(performance, *score, links).Build(building), TaskResult::Done);
        InstrumentRack rack;
        RecordingTask task;
        EXPECT_EQ(RenderPerformance(*score, performance, rack, folder.Path(L"lied.wav"), task, 0.5), TaskResult::Done);
        EXPECT_TRUE(std::ranges::all_of(task.progress, [](double p) { return p >= 0 && p <= 1; }));
        return task.progress.empty() ? -1.0 : task.progress.front();
    };
    EXPECT_EQ(firstProgress(), 0.5);
    score->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
    EXPECT_DOUBLE_EQ(firstProgress(), 0.2);
}

/// The main window with a MIDI keyboard plugged in, and the notes of the score that sound.
// Every folder of the list is searched through, in any letter case of the extension; a missing one counts none.
// The mix starts where the MIDI output is: whole seconds, then the frames of the milliseconds left, rounded down.
TEST(MixStart, IsTheFrameOfTheMidiTime) {
    for (const auto& [milliseconds, frame] : {std::pair{0, 0}, {999, 44055}, {1999, 88155}, {61234, 2700419}})
        EXPECT_EQ(MixFrameAtMidiTime(milliseconds), frame) << milliseconds;
}

TEST(VstPluginCount, CountsTheLibrariesOfEveryTreeOfTheFolderList) {
    const TempFolder first;
    const TempFolder second;
    first.Write(L"Synth.DLL", "");
    first.Write(L"merk/snaren/viool.dll", "");
    first.Write(L"merk/leesmij.txt", "");
    second.Write(L"orgel.dll", "");
    ASSERT_TRUE(WritePluginFolders(first.Path() + L";" + second.Path() + L";;" + first.Path(L"weg")));
    EXPECT_EQ(CountVstPlugins(), 3);
    ASSERT_TRUE(WritePluginFolders(first.Path(L"weg")));
    EXPECT_EQ(CountVstPlugins(), 0);
    SettingsKey::User(sections::Settings).DeleteValue(L"VSTiFolder");
}

class Sound : public DocumentFixture {
protected:
    Sound() { Restart(); }

    /// A score of one staff whose A sounds from 0.25 to 0.5 s.
    ScoreTab& OpenSongFor(const WideString& plugin, const WideString& name) {
        const std::unique_ptr<Score> song = MakeScore(1, 1);
        WriteMusic(*song, "r:8 A4:8 r:4 r:2");
        song->staves[0].playback.pluginPath = plugin;
        Layout(*song);
        EXPECT_TRUE(WriteScoreFile(*song, folder.Path(name)));
        return Open(folder.Path(name));
    }

    std::string Music() const { return MusicText(Active().GetScore()); }

    size_t SoundingEvents() const {
        size_t count = 0;
        const PlaybackDisplay& display = Active().View().GetPlaybackDisplay();
        ForEachChord(Active().GetScore(), [&](const Chord& chord) { count += display.IsSounding(chord) ? 1 : 0; });
        return count;
    }

    FakeMidiKeyboard keyboard;
};

TEST_F(Sound, TheMidiKeyboardAndTheOneOnTheScreenEnterNotes) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    const std::string before = Music();
    ASSERT_EQ(window->StatusBar().GetText(status_part::MidiInput), L"\tTestklavier: Verbonden");

    keyboard.Play(MidiEvent::NoteOn(0, 0, 67, 90), 1000);
    keyboard.Play(MidiEvent::NoteOff(480, 0, 67), 1500);
    ASSERT_TRUE(gui::WaitUntil([&] { return Music() != before; }));
    EXPECT_EQ(Music(), before + " | G4:4");

    // The docked keyboard takes the keys of the main window.
    const ScopedFeatures docked(FeatureChoices::Only({Feature::Dockedkeyboard}));
    window->Run(Command::ToggleKeyboard);
    gui::Screenshot(*window, L"docked-keyboard");
    EXPECT_EQ(window->StatusBar().GetText(status_part::MidiInput), L"\tComputertoetsenbord: Verbonden");
    keyboard.Play(MidiEvent::NoteOn(0, 0, 72, 90), 2000);  // The MIDI keyboard has given way.
    gui::Activate(*window);
    gui::PressKey('A');
    gui::PressKey('D');
    EXPECT_EQ(Music(), before + " | G4:4 C4:4 E4:4");
    // It plays them whichever window of the program is in front.
    window->Run(Command::VoicesAndStaves);
    const DialogItems voices = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    gui::Activate(voices);
    ASSERT_EQ(GetActiveWindow(), voices.Handle());
    gui::PressKey('S');
    EXPECT_EQ(Music(), before + " | G4:4 C4:4 E4:4 D4:4");
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(gui::FindWindowByTitle(L"Stemmen en Notenbalken").Exists());

    // Closing the keyboard on the screen takes up the MIDI keyboard again.
    window->Run(Command::ToggleKeyboard);
    EXPECT_EQ(window->StatusBar().GetText(status_part::MidiInput), L"\tTestklavier: Verbonden");
}

TEST_F(Sound, TheFloatingKeyboardPlaysTheKeysTypedWhileItIsInFront) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    const std::string before = Music();
    window->Run(Command::ToggleKeyboard);
    const DialogItems floating = gui::FindWindowByTitle(L"Schermtoetsenbord");
    ASSERT_TRUE(floating.Exists());
    EXPECT_EQ(window->StatusBar().GetText(status_part::MidiInput), L"\tComputertoetsenbord: Verbonden");
    gui::Activate(floating);
    gui::PressKey('A');
    gui::PressKey('D');
    EXPECT_EQ(Music(), before + " | C4:4 E4:4");

    // A key held while the keyboard repeats it, and across a shift an octave up, is one note, the one that went down.
    gui::HoldKey('A');
    gui::HoldKey('A');
    gui::PressKey('X');
    gui::HoldKey('A');
    gui::ReleaseKey('A');
    gui::PressKey('A');
    EXPECT_EQ(Music(), before + " | C4:4 E4:4 C4:4 C5:4");

    // Keys typed in the main window are the score's again.
    gui::Activate(*window);
    gui::PressKey('A');
    EXPECT_EQ(Music(), before + " | C4:4 E4:4 C4:4 C5:4");

    // Escape in the keyboard's window closes it, and the MIDI keyboard is taken up again.
    gui::Activate(floating);
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(floating));
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return window->StatusBar().GetText(status_part::MidiInput) == L"\tTestklavier: Verbonden"; }));

    // Once the last score has closed, the docked keyboard goes with it; the floating one goes at the next watch over
    // its focus, and the MIDI keyboard is taken up again.
    window->Run(Command::ToggleKeyboard);
    const DialogItems again = gui::FindWindowByTitle(L"Schermtoetsenbord");
    ASSERT_TRUE(again.Exists());
    {
        const User user{Press(L"Dovevirorazedozerivid", L"Niet Bewaren")};
        window->Run(Command::Close);
    }
    ASSERT_EQ(TabCount(), 0u);
    EXPECT_TRUE(IsWindow(again)) << "the tab's close leaves it";
    EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(again); }, 3500ms));
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return window->StatusBar().GetText(status_part::MidiInput) == L"\tTestklavier: Verbonden"; }));
    EXPECT_EQ(setting::MidiInputDevice.Read(), L"Testklavier");

    const ScopedFeatures docked(FeatureChoices::Only({Feature::Dockedkeyboard}));
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    window->Run(Command::ToggleKeyboard);
    ASSERT_EQ(setting::MidiInputDevice.Read(), ComputerKeyboardName);
    window->Run(Command::Close);
    ASSERT_EQ(TabCount(), 0u);
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return window->StatusBar().GetText(status_part::MidiInput) == L"\tTestklavier: Verbonden"; }));
}

// The keyboard's own close box ends it as the Piano command does, so that command then brings it back.
TEST_F(Sound, AKeyboardClosedByItsCloseBoxIsShownAgainByPiano) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    for (int round = 0; round < 2; ++round) {
        window->Run(Command::ToggleKeyboard);
        const DialogItems floating = gui::FindWindowByTitle(L"Schermtoetsenbord");
        ASSERT_TRUE(floating.Exists()) << round;
        EXPECT_EQ(setting::MidiInputDevice.Read(), ComputerKeyboardName);

        SendMessageW(floating, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(gui::WaitUntil([&] { return !IsWindow(floating); }));
        // The emptied choice lets the attached MIDI keyboard be taken up again.
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return window->StatusBar().GetText(status_part::MidiInput) == L"\tTestklavier: Verbonden"; }));
        EXPECT_EQ(setting::MidiInputDevice.Read(), L"Testklavier");
    }
}

TEST_F(Sound, AnEnteredNoteSoundsAtOnceUnlessPreviewsAreOff) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    const auto notesSent = [this] {
        std::vector<int> keys;
        for (const MidiEvent& event : keyboard.sentNow) {
            if (event.IsNoteOn()) keys.push_back(event.data1);
        }
        return keys;
    };
    std::string music = Music();
    keyboard.Play(MidiEvent::NoteOn(0, 0, 67, 90), 1000);
    keyboard.Play(MidiEvent::NoteOff(480, 0, 67), 1500);
    ASSERT_TRUE(gui::WaitUntil([&] { return Music() != music; }));
    EXPECT_EQ(notesSent(), std::vector{67});
    // The preview ends by itself, and ends what sounded before it.
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return !keyboard.sentNow.empty() && keyboard.sentNow.back().IsControl(MidiController::AllNotesOff); }));

    keyboard.sentNow.clear();
    window->Run(Command::PlayPlacedNotes);
    music = Music();
    keyboard.Play(MidiEvent::NoteOn(2000, 0, 69, 90), 2000);
    keyboard.Play(MidiEvent::NoteOff(2480, 0, 69), 2500);
    ASSERT_TRUE(gui::WaitUntil([&] { return Music() != music; }));
    EXPECT_FALSE(gui::WaitUntil([&] { return !keyboard.sentNow.empty(); }, 700ms));
    window->Run(Command::PlayPlacedNotes);
}

TEST_F(Sound, UnpluggingTheMidiKeyboardSaysSoAndPluggingItInConnectsIt) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    const auto status = [this] { return window->StatusBar().GetText(status_part::MidiInput); };
    ASSERT_EQ(status(), L"\tTestklavier: Verbonden");
    const auto locked = [this] { return window->Commands().IsChecked(Command::TempoLock).value_or(false); };
    window->Run(Command::TempoLock);
    // A change that leaves the chosen keyboard there changes nothing.
    window->Run(Command::MidiDevicesChanged);
    EXPECT_FALSE(gui::WaitUntil([&] { return !locked(); }, 1500ms));
    keyboard.pluggedIn = false;
    window->Run(Command::MidiDevicesChanged);
    ASSERT_TRUE(gui::WaitUntil([&] { return status() == L"\tGeen MIDI-apparaat geselecteerd"; }, 5s));
    EXPECT_FALSE(locked());
    keyboard.pluggedIn = true;
    window->Run(Command::RetryMidiInput);
    EXPECT_TRUE(gui::WaitUntil([&] { return status() == L"\tTestklavier: Verbonden"; }, 8s));
}

// Played notes are read at the score's first tempo; while the tempo is locked, at 120. The lock holds through a change
// of tab and through the metronome going off, and only the metronome going on lets it go.
TEST_F(Sound, ALockedTempoReadsTheNotesAtOneHundredAndTwenty) {
    const std::unique_ptr<Score> slow = MakeScore(1, 4);
    slow->measures.front().tempo.bpm = 60;
    Layout(*slow);
    ASSERT_TRUE(WriteScoreFile(*slow, folder.Path(L"traag.vnl")));
    ScoreTab& tab = Open(folder.Path(L"traag.vnl"));
    const auto play = [&](int pitch, uint32_t at) {
        const std::string before = Music();
        keyboard.Play(MidiEvent::NoteOn(0, 0, pitch, 90), at);
        keyboard.Play(MidiEvent::NoteOff(480, 0, pitch), at + 1000);
        EXPECT_TRUE(gui::WaitUntil([&] { return Music() != before; }));
    };
    // A second is a quarter note at 60.
    play(67, 1000);
    EXPECT_NE(Music().find("G4:4"), std::string::npos) << Music();

    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    const auto locked = [this] { return window->Commands().IsChecked(Command::TempoLock).value_or(false); };
    window->Run(Command::TempoLock);
    ASSERT_TRUE(window->Tabs().ActivateScoreView(tab));
    EXPECT_TRUE(locked());
    play(69, 3000);
    EXPECT_NE(Music().find("A4:2"), std::string::npos) << Music();

    window->Run(Command::Metronome);
    EXPECT_FALSE(locked()) << "turned on, the metronome lets the lock go";
    window->Run(Command::TempoLock);
    window->Run(Command::Metronome);
    EXPECT_TRUE(locked()) << "turned off, it leaves the lock alone";
    window->Run(Command::TempoLock);
}

// A note played in is heard through MIDI while the metronome counts on, and a silence in step with it is a rest.
TEST_F(Sound, TheMetronomeCountsOnThroughTheNotesThatAreHeardAsTheyAreEntered) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    window->Run(Command::Metronome);
    ASSERT_TRUE(window->Sound().IsMetronomeRunning());
    const std::string before = Music();
    const auto play = [&](int pitch, int32_t time, uint32_t milliseconds) {
        const std::string written = Music();
        keyboard.Play(MidiEvent::NoteOn(time, 0, pitch, 90), milliseconds);
        keyboard.Play(MidiEvent::NoteOff(time + 480, 0, pitch), milliseconds + 500);
        ASSERT_TRUE(gui::WaitUntil([&] { return Music() != written; }));
        EXPECT_TRUE(std::ranges::count_if(keyboard.sentNow, &MidiEvent::IsNoteOn) > 0) << "the note is heard";
        EXPECT_TRUE(window->Sound().IsMetronomeRunning());
    };
    play(67, 0, 1000);
    play(69, 960, 2000);
    EXPECT_EQ(Music(), before + " | G4:4 r:4 A4:4");
    window->Run(Command::Metronome);
}

// A metronome that is heard, alone or beside playback, is stopped before the options open, or they stay shut.
TEST_F(Sound, TheOptionsOpenOnlyOnceAHeardMetronomeMayStop) {
    Open(WriteSong(L"lied.vnl", L"Lied", 8));
    const auto metronomeOn = [this] { return window->Commands().IsChecked(Command::Metronome).value_or(false); };
    const wchar_t Question[] = L"Stop eerst de metronoom";
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "beside playback" : "while notes are entered");
        window->Run(Command::Metronome);
        if (playing) window->Run(Command::Play);
        ASSERT_EQ(window->Sound().IsPlaying(), playing);
        {
            const User user{Press(Question, L"Annuleer")};
            window->Run(Command::Options);
        }
        EXPECT_FALSE(gui::FindWindowByTitle(L"Varnelo Opties").Exists());
        EXPECT_TRUE(metronomeOn());
        EXPECT_EQ(window->Sound().IsPlaying(), playing) << "a refusal changes nothing";
        EXPECT_TRUE(playing || window->Sound().IsMetronomeRunning());

        {
            const User user{Press(Question, L"Stop Metronoom"),
                            Reaction{L"Varnelo Opties", [](DialogItems sheet) { gui::Click(sheet.Item(IDCANCEL)); }}};
            window->Run(Command::Options);
        }
        EXPECT_FALSE(metronomeOn());
        EXPECT_FALSE(window->Sound().IsMetronomeRunning());
        window->Run(Command::Stop);
    }
    // Unheard, it does not stand in the way.
    const User user{Reaction{L"Varnelo Opties", [](DialogItems sheet) { gui::Click(sheet.Item(IDCANCEL)); }}};
    window->Run(Command::Options);
}

TEST_F(Sound, AStoredInputThatIsGoneGivesWayToTheFirstThatOpens) {
    setting::MidiInputDevice.Write(L"Oud klavier");
    Restart();
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    EXPECT_EQ(window->StatusBar().GetText(status_part::MidiInput), L"\tTestklavier: Verbonden");
    EXPECT_EQ(setting::MidiInputDevice.Read(), L"Testklavier");
}

TEST_F(Sound, PlayingLightsTheNotesInTurnAndEnds) {
    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    window->Run(Command::TogglePlayback);
    ASSERT_TRUE(window->Sound().IsPlaying());
    // The notes of the opening are lit as playing starts, before the output tells of them.
    EXPECT_EQ(SoundingEvents(), 1u);
    ASSERT_TRUE(gui::WaitUntil([&] { return SoundingEvents() == 1; }, 3s));
    ASSERT_TRUE(gui::WaitUntil([&] { return !window->Sound().IsPlaying(); }, 10s));
    EXPECT_EQ(SoundingEvents(), 0u);

    window->Run(Command::TogglePlayback);
    window->Run(Command::TogglePlayback);
    EXPECT_FALSE(window->Sound().IsPlaying());
}

// Closing the program while a score streams to the MIDI output ends the stream before the window goes.
TEST_F(Sound, ClosingWhileAScorePlaysStopsTheMidiStream) {
    Open(WriteSong(L"lied.vnl", L"Lied", 8));
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    ASSERT_EQ(keyboard.sequencesStarted, 1);
    const int stopped = keyboard.sequencesStopped;
    window.reset();
    EXPECT_EQ(keyboard.sequencesStopped, stopped + 1);
}

// The score that plays is not the one in front: it plays on behind another tab, and stops only when its own tab closes.
TEST_F(Sound, AScorePlaysOnBehindAnotherTabUntilItsOwnTabCloses) {
    ScoreTab& playing = Open(WriteSong(L"lied.vnl", L"Lied", 8));
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    ScoreTab& other = Open(WriteSong(L"ander.vnl", L"Ander", 1));
    ASSERT_EQ(&Active(), &other);
    EXPECT_TRUE(window->Sound().IsPlaying());
    EXPECT_FALSE(window->Commands().IsEnabled(Command::Play));

    ScoreTab& third = Open(WriteSong(L"derde.vnl", L"Derde", 1));
    window->Tabs().CloseTab(third);
    EXPECT_TRUE(window->Sound().IsPlaying());
    window->Tabs().CloseTab(playing);
    EXPECT_FALSE(window->Sound().IsPlaying());
}

// The time runs while a score plays, by the MIDI clock or, while the sound card plays beside it, by the sound card;
// it shows nought again once playing ends.
TEST_F(Sound, TheTimeDisplayRunsWhileAScorePlaysByEitherClock) {
    const auto looks = [&] {
        gui::WaitForIdle();
        const RasterImage image = gui::Capture(window->Item(item::PlayTime));
        std::vector<Color> pixels;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) pixels.push_back(image.Pixel(x, y));
        }
        return pixels;
    };
    Open(WriteSong(L"lied.vnl", L"Lied", 8));
    window->Run(Command::ShowAllPanes);
    // Wide enough for the full row of the playback bar, which holds the time.
    SetWindowPos(window->Handle(), nullptr, 0, 0, 1600, 900, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_TRUE(window->Item(item::PlayTime).IsVisible());
    const std::vector<Color> nought = looks();
    for (const bool metronome : {false, true}) {
        SCOPED_TRACE(metronome ? "with the metronome" : "MIDI alone");
        if (metronome) window->Run(Command::Metronome);
        window->Run(Command::Play);
        ASSERT_TRUE(window->Sound().IsPlaying());
        EXPECT_TRUE(gui::WaitUntil([&] { return looks() != nought; }, 4s));
        window->Run(Command::TogglePlayback);
        EXPECT_FALSE(window->Sound().IsPlaying());
        EXPECT_TRUE(looks() == nought);
    }
    window->Run(Command::Metronome);
}

// The play and stop buttons change to grey pictures of their own while they cannot act, and back.
TEST_F(Sound, ThePlayAndStopButtonsShowTheirColourOnlyWhileTheyCanAct) {
    // How many pixels of the button lean clearly to green and to red.
    const auto colours = [&](Command button) {
        gui::WaitForIdle();
        const RasterImage image = gui::Capture(window->Item(button));
        int green = 0;
        int red = 0;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Color pixel = image.Pixel(x, y);
                green += pixel.green > pixel.red + 60 && pixel.green > pixel.blue + 60;
                red += pixel.red > pixel.green + 60 && pixel.red > pixel.blue + 60;
            }
        }
        return std::pair(green > 0, red > 0);
    };
    Open(WriteSong(L"lied.vnl", L"Lied", 8));
    window->Run(Command::ShowAllPanes);
    window->UpdateControls();
    EXPECT_EQ(colours(Command::Play), std::pair(true, false));
    EXPECT_EQ(colours(Command::Stop), std::pair(false, false));

    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    window->UpdateControls();
    EXPECT_EQ(colours(Command::Play), std::pair(false, false));
    EXPECT_EQ(colours(Command::Stop), std::pair(false, true));

    window->Run(Command::Stop);
    window->UpdateControls();
    EXPECT_EQ(colours(Command::Play), std::pair(true, false));
    EXPECT_EQ(colours(Command::Stop), std::pair(false, false));
}

TEST_F(Sound, AWholeChordThatIsPickedIsWherePlayingStarts) {
    const std::unique_ptr<Score> song = MakeScore(1, 1);
    WriteMusic(*song, "C4:4 E4+G4:4 r:2");
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"akkoord.vnl")));
    ScoreTab& tab = Open(folder.Path(L"akkoord.vnl"));
    Chord& chord = *tab.GetScore().GetStaffMeasureAt(0, 0)->voices[0].EventAt(1);
    tab.View().GetSelection().SelectNotes({&chord.notes[0], &chord.notes[1]});
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    ASSERT_TRUE(gui::WaitUntil([&] { return SoundingEvents() > 0; }, 3s));
    EXPECT_TRUE(tab.View().GetPlaybackDisplay().IsSounding(chord));
    window->Run(Command::Stop);

    // A note that the mouse wheel has just changed is no place to start: the selection goes and the whole score plays.
    const Chord& first = *tab.GetScore().GetStaffMeasureAt(0, 0)->voices[0].EventAt(0);
    tab.View().GetSelection().SelectSingleNote(chord.notes[1], true);
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    ASSERT_TRUE(gui::WaitUntil([&] { return SoundingEvents() > 0; }, 3s));
    EXPECT_TRUE(tab.View().GetPlaybackDisplay().IsSounding(first));
    EXPECT_EQ(tab.View().GetSelection().SingleNote(), nullptr);
    window->Run(Command::Stop);
}

// A hidden part still sounds, but its notes are not lit while they play.
TEST_F(Sound, AHiddenPartIsHeardButNotLit) {
    const std::unique_ptr<Score> song = MakeScore(2, 1);
    WriteMusic(*song, "C4:4 r:4 r:2", 0);
    WriteMusic(*song, "E4:2 r:2", 1);
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"verborgen.vnl")));
    ScoreTab& tab = Open(folder.Path(L"verborgen.vnl"));
    tab.GetScore().parts[1].SetVisible(false);
    const PlaybackDisplay& display = tab.View().GetPlaybackDisplay();
    const Chord& shown = *tab.GetScore().GetStaffMeasureAt(0, 0)->voices[0].EventAt(0);
    const Chord& hidden = *tab.GetScore().GetStaffMeasureAt(0, 1)->voices[0].EventAt(0);
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    ASSERT_TRUE(gui::WaitUntil([&] { return display.IsSounding(shown); }, 3s));
    EXPECT_FALSE(display.IsSounding(hidden)) << "the hidden half note sounds together with the shown quarter";
    window->Run(Command::Stop);
}

TEST_F(Sound, TheTempoMenusOfferTheEightPresetsAndTheTwelveScales) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto itemsOf = [&](Command opener) {
        std::vector<std::pair<UINT, WideString>> items;
        const gui::ExpectMenu user([&](HMENU menu) {
            const StringList texts = gui::MenuTexts(menu);
            for (int item = 0; item < std::ssize(texts); ++item)
                items.emplace_back(GetMenuItemID(menu, item), texts[item]);
            return std::nullopt;
        });
        window->Run(opener);
        return items;
    };
    EXPECT_EQ(itemsOf(Command::TempoPresetMenu),
              (std::vector<std::pair<UINT, WideString>>{{1241, L"Larghissimo - heel, heel langzaam (24)"},
                                                        {1242, L"Grave - erg langzaam (30)"},
                                                        {1243, L"Largo - algemeen (60)"},
                                                        {1244, L"Andante - op loop tempo (90)"},
                                                        {1245, L"Moderato - gematigd (120)"},
                                                        {1246, L"Allegro - snel, snel en helder (150)"},
                                                        {1247, L"Presto - heel erg snel (180)"},
                                                        {1248, L"Prestissimo - nog sneller dan Presto (210)"}}));
    std::vector<std::pair<UINT, WideString>> scales;
    for (const int percent : {10, 20, 25, 33, 50, 75, 100, 125, 150, 200, 250, 300})
        scales.emplace_back(1261 + scales.size(), Format(L"%d%%", percent));
    EXPECT_EQ(itemsOf(Command::TempoScaleMenu), scales);
}

TEST_F(Sound, TheRepeatsHintComesFiveTimesAndNeverWhileRepeatsArePlayed) {
    const std::unique_ptr<Score> song = MakeScore(1, 2);
    WriteMusic(*song, "C4:1");
    song->measures[0].SetBarlineStyle(BarlineStyle::EndRepeat);
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"herhaling.vnl")));
    Open(folder.Path(L"herhaling.vnl"));
    // The toggle stands in the playback bar when the bar has room for all its buttons.
    ShowWindow(window->Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(window->Item(Command::PlayRepeats).IsVisible());
    const auto hintAfterPlaying = [&] {
        window->GetBalloon().Hide();
        window->Run(Command::Play);
        EXPECT_TRUE(window->Sound().IsPlaying());
        const Balloon& balloon = window->GetBalloon();
        const WideString hint = balloon.IsShown() ? balloon.Text() : WideString();
        window->Run(Command::Stop);
        return hint;
    };
    setting::PlayRepeats.Write(true);
    EXPECT_EQ(hintAfterPlaying(), L"");
    EXPECT_EQ(setting::RepeatsHintsLeft.Read(), 5);

    setting::PlayRepeats.Write(false);
    for (int time = 0; time < 5; ++time)
        EXPECT_EQ(hintAfterPlaying(), L"Schakel deze knop in om herhaling te beluisteren.") << time;
    EXPECT_EQ(hintAfterPlaying(), L"");
    EXPECT_EQ(setting::RepeatsHintsLeft.Read(), 0);

    // A jump without a repeat bar line is no repeat: it uses up no hint.
    setting::RepeatsHintsLeft.Write(5);
    song->measures[0].SetBarlineStyle(BarlineStyle::Normal);
    song->measures[1].SetJumpMark(JumpMark::DaCapo);
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"sprong.vnl")));
    Open(folder.Path(L"sprong.vnl"));
    EXPECT_EQ(hintAfterPlaying(), L"");
    EXPECT_EQ(setting::RepeatsHintsLeft.Read(), 5);
}

TEST_F(Sound, WhatCannotBePlayedCannotBeExportedAsSoundEither) {
    const std::unique_ptr<Score> song = MakeScore(2, 2);
    WriteMusic(*song, "C4:1 | D4:1", 1);
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"lied.vnl")));
    ScoreEditorView& view = Open(folder.Path(L"lied.vnl")).View();
    const auto enabled = [&] {
        std::vector<bool> states;
        for (const Command command :
             {Command::Play, Command::ExportMidi, Command::ExportAudio, Command::EditMidiInMixer}) {
            states.push_back(window->Commands().IsEnabled(command));
        }
        return states;
    };
    const std::vector<bool> all(4, true);
    const std::vector<bool> none(4, false);
    EXPECT_EQ(enabled(), all);
    view.GetSelection().SelectBarRange({.first = 0, .count = 2, .staff = 0});
    EXPECT_EQ(enabled(), none) << "the upper staff is empty";
    view.GetSelection().SelectBarRange({.first = 1, .count = 1, .staff = 1});
    EXPECT_EQ(enabled(), all);
    view.GetSelection().Clear();
    window->Run(Command::TogglePlayback);
    ASSERT_TRUE(window->Sound().IsPlaying());
    EXPECT_EQ(enabled(), none) << "while it plays";
    window->Run(Command::TogglePlayback);
    EXPECT_EQ(enabled(), all);
}

TEST_F(Sound, AScoreWhoseStavesAreAllSilentSaysSoInTheBanner) {
    const std::unique_ptr<Score> song = MakeScore(1, 1);
    WriteMusic(*song, "C4:1");
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"stil.vnl")));
    Open(folder.Path(L"stil.vnl")).GetScore().staves[0].played = false;
    window->Run(Command::TogglePlayback);
    EXPECT_FALSE(window->Sound().IsPlaying());
    EXPECT_EQ(window->Banner().Message(), L"Kan de muziek niet afspelen. Er zijn geen hoorbare noten op uw partituur.");
}

TEST_F(Sound, AnAudioExportHoldsTheMusicOfTheMidiExport) {
    const std::unique_ptr<Score> song = MakeScore(1, 2);
    WriteMusic(*song, "C4:8 r:8 G4:8 r:8 E4:4 r:4", 0, 0, 0);
    WriteMusic(*song, "C5:8 r:8 A3:8 r:8 D4:2", 0, 0, 1);
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"lied.vnl")));
    ScoreTab& tab = Open(folder.Path(L"lied.vnl"));
    ASSERT_EQ(ExportMidiToPath(Exports(), tab.GetScore(), folder.Path(L"lied.mid")), TaskResult::Done);
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"lied.wav")), TaskResult::Done);

    MidiSequence midi;
    ASSERT_TRUE(ReadMidiFile(folder.Path(L"lied.mid"), midi));
    std::vector<int> expected;
    int lastNoteEnd = 0;
    for (const MidiTrack& track : midi.Tracks()) {
        for (const MidiEvent& event : track.events) {
            if (event.IsNoteOn()) expected.push_back(midi.TicksToMilliseconds(event.time));
            if (event.IsNoteOff()) lastNoteEnd = std::max(lastNoteEnd, midi.TicksToMilliseconds(event.time));
        }
    }
    const SoundStreamRef wav = OpenWavFile(folder.Path(L"lied.wav"));
    EXPECT_EQ(wav->SampleRate(), DefaultSampleRate);
    EXPECT_EQ(wav->Channels(), 2);
    const Samples samples = ReadFirstChannel(wav);
    std::vector<int> heard;
    for (const int frame : FindOnsets(samples)) heard.push_back(frame * 1000 / DefaultSampleRate);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t index = 0; index < heard.size(); ++index) EXPECT_NEAR(heard[index], expected[index], 10) << index;
    EXPECT_LT(PeakAbs(samples), 1);
    EXPECT_GT(PeakAbs(samples), 0.05);

    // The last note is let go, not cut off: it dies away after its end, and the sound ends in silence.
    const auto peakAfterEnd = [&](int fromMilliseconds, int toMilliseconds) {
        const auto frameAt = [&](int milliseconds) {
            return std::min<size_t>(static_cast<size_t>(lastNoteEnd + milliseconds) * DefaultSampleRate / 1000,
                                    samples.size());
        };
        return PeakAbs(
            std::span(samples).subspan(frameAt(fromMilliseconds), frameAt(toMilliseconds) - frameAt(fromMilliseconds)));
    };
    EXPECT_GT(peakAfterEnd(20, 60), PeakAbs(samples) / 50);
    EXPECT_LT(PeakAbs(std::span(samples).last(DefaultSampleRate / 10)), PeakAbs(samples) / 1000);
}

TEST_F(Sound, AnMp3ExportSoundsAsTheWavExport) {
    const std::unique_ptr<Score> song = MakeScore(1, 1);
    WriteMusic(*song, "C4:8 r:8 G4:8 r:8 E4:4 r:4 | A4:8 r:8 F4:8 r:8 C5:4 r:4");
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"lied.vnl")));
    ScoreTab& tab = Open(folder.Path(L"lied.vnl"));
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"lied.wav")), TaskResult::Done);
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"lied.mp3")), TaskResult::Done);

    // The general converter component decodes MP3 too.
    PlainTaskContext task;
    ASSERT_EQ(DecodeWithSox(task, folder.Path(L"lied.mp3"), folder.Path(L"mp3.wav")), TaskResult::Done);
    const Samples wav = ReadFirstChannel(OpenWavFile(folder.Path(L"lied.wav")));
    const Samples mp3 = ReadFirstChannel(OpenWavFile(folder.Path(L"mp3.wav")));
    constexpr int Tolerance = DefaultSampleRate * 30 / 1000;
    EXPECT_NEAR(double(mp3.size()), double(wav.size()), Tolerance);
    const std::vector<int> expected = FindOnsets(wav);
    const std::vector<int> heard = FindOnsets(mp3, 0.004F);
    ASSERT_EQ(expected.size(), 6u);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t index = 0; index < heard.size(); ++index)
        EXPECT_NEAR(heard[index], expected[index], Tolerance) << index;
}

// Beside an instrument the MP3 is made from a mix of 44,100 frames a second in two channels, whatever codec the user
// chose for WAV exports.
TEST_F(Sound, AnMp3ExportBesideAnInstrumentKeepsTheEncodersFormat) {
    TestPlugins plugins;
    ScoreTab& tab = OpenSongFor(TestPlugins::Path(L"instrument"), L"viool.vnl");
    const WideString chosen = JoinPath(CreateUserDataFolder(), L"WavCodec.wff");
    const ScopeExit forget([&] { std::ignore = DeleteFileRetrying(chosen); });
    ASSERT_TRUE(WriteWholeFile(chosen, WaveFormat::Pcm(22'050, 1, 16).Serialize()));
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"viool.wav")), TaskResult::Done);
    EXPECT_EQ(OpenWavFile(folder.Path(L"viool.wav"))->SampleRate(), 22'050);
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"viool.mp3")), TaskResult::Done);
    PlainTaskContext task;
    ASSERT_EQ(DecodeWithSox(task, folder.Path(L"viool.mp3"), folder.Path(L"mp3.wav")), TaskResult::Done);
    const SoundStreamRef decoded = OpenWavFile(folder.Path(L"mp3.wav"));
    EXPECT_EQ(decoded->SampleRate(), DefaultSampleRate);
    EXPECT_EQ(decoded->Channels(), 2);
}

TEST_F(Sound, EscapeClosesAPluginInstrumentsWindowBeforeTheFloatingKeyboard) {
    TestPlugins plugins;
    ScoreTab& tab = OpenSongFor(TestPlugins::Path(L"instrument"), L"viool.vnl");
    // As if the plug-in folders had been searched already.
    SaveVstiList({VstEffect(TestPlugins::Path(L"instrument"), L"test_instrument")});
    InstrumentWindow::StoreVstScanSize();
    window->Run(Command::ToggleKeyboard);
    const DialogItems floating = gui::FindWindowByTitle(L"Schermtoetsenbord");
    ASSERT_TRUE(floating.Exists());
    ASSERT_TRUE(window->Sound().OpenVstInstrumentWindow(tab.View(), {&tab.GetScore().staves[0]}));
    ASSERT_TRUE(window->Sound().IsInstrumentWindowOpen());
    gui::Activate(floating);
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(window->Sound().IsInstrumentWindowOpen());
    EXPECT_TRUE(IsWindow(floating));
    gui::Activate(floating);
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(floating));
}

TEST_F(Sound, APluginInstrumentPlaysItsStaffAndOneThatCrashesLeavesTheEditorWorking) {
    TestPlugins plugins;
    ScoreTab& tab = OpenSongFor(TestPlugins::Path(L"instrument"), L"viool.vnl");
    ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"lied.wav")), TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(folder.Path(L"lied.wav")));
    ASSERT_GE(samples.size(), 11'025u + 4'410u);
    EXPECT_EQ(FindOnsets(samples), std::vector{11'025});
    EXPECT_GT(AmplitudeAt(std::span(samples).subspan(11'025, 4'410), 440), 0.2);
    window->Run(Command::TogglePlayback);
    EXPECT_TRUE(window->Sound().IsPlaying());
    window->Run(Command::TogglePlayback);
    // Playing ends once the instrument has sounded the music to its end, and then starts again at once.
    window->Run(Command::Play);
    ASSERT_TRUE(gui::WaitUntil([&] { return !window->Sound().IsPlaying(); }, 10s));
    EXPECT_TRUE(window->Commands().IsEnabled(Command::Play));
    window->Run(Command::Play);
    EXPECT_TRUE(window->Sound().IsPlaying());
    window->Run(Command::Stop);

    ScoreTab& crashing = OpenSongFor(TestPlugins::Path(L"crashing"), L"kapot.vnl");
    {
        const User user{Dismiss(L"Fout")};
        EXPECT_EQ(ExportAudioToPath(Exports(), crashing.GetScore(), folder.Path(L"crash.wav")), TaskResult::Failed);
    }
    EXPECT_EQ(plugins.crashMessages.size(), 1u);
    EXPECT_EQ(std::ranges::count(folder.Names(), L"crash.wav"), 0);
    // The instrument is retired, and the staff is heard through MIDI.
    EXPECT_EQ(ExportAudioToPath(Exports(), crashing.GetScore(), folder.Path(L"crash.wav")), TaskResult::Done);
    EXPECT_EQ(FindOnsets(ReadFirstChannel(OpenWavFile(folder.Path(L"crash.wav")))).size(), 1u);
}

// Writing a recording needs the score's instruments for itself, and only they stop what they are playing.
TEST_F(Sound, AnAudioExportStopsPlaybackOnlyWhereItsInstrumentsAreNeeded) {
    TestPlugins plugins;
    for (const bool onInstrument : {false, true}) {
        SCOPED_TRACE(onInstrument ? "instrument" : "MIDI");
        const std::unique_ptr<Score> song = MakeScore(1, 8);
        WriteMusic(*song, "A4:1 | A4:1 | A4:1 | A4:1 | A4:1 | A4:1 | A4:1 | A4:1");
        if (onInstrument) song->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
        Layout(*song);
        const WideString name = onInstrument ? L"viool.vnl" : L"piano.vnl";
        ASSERT_TRUE(WriteScoreFile(*song, folder.Path(name)));
        ScoreTab& tab = Open(folder.Path(name));
        window->Run(Command::Play);
        ASSERT_TRUE(window->Sound().IsPlaying());
        ASSERT_EQ(ExportAudioToPath(Exports(), tab.GetScore(), folder.Path(L"opname.wav")), TaskResult::Done);
        EXPECT_EQ(window->Sound().IsPlaying(), !onInstrument);
        window->Run(Command::Stop);
    }
}

// A preview on an instrument takes the player from the metronome for notes played in; the metronome comes back once the
// note has sounded.
TEST_F(Sound, APreviewOnAnInstrumentTakesThePlayerFromTheInputMetronome) {
    TestPlugins plugins;
    ScoreTab& tab = OpenSongFor(TestPlugins::Path(L"instrument"), L"viool.vnl");
    window->Run(Command::Play);  // Loads the instrument.
    window->Run(Command::Stop);
    window->Run(Command::Metronome);
    ASSERT_TRUE(window->Sound().IsMetronomeRunning());
    window->Sound().PreviewCaretPitch(tab.GetScore().staves[0], 69);
    EXPECT_FALSE(window->Sound().IsMetronomeRunning());
    EXPECT_TRUE(gui::WaitUntil([&] { return window->Sound().IsMetronomeRunning(); }, 3s));
    window->Run(Command::Metronome);
    window->Run(Command::Metronome);
    EXPECT_TRUE(window->Sound().IsMetronomeRunning());
    window->Run(Command::Metronome);
}

// The MIDI output plays every score. Of one whose every staff is on an instrument it sends no note, and the sound
// card's clock lights the notes.
TEST_F(Sound, TheMidiOutputPlaysAlsoAScoreOnInstrumentsAlone) {
    TestPlugins plugins;
    OpenSongFor(TestPlugins::Path(L"instrument"), L"viool.vnl");
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    EXPECT_TRUE(gui::WaitUntil([&] { return SoundingEvents() > 0; }, 3s));
    ASSERT_TRUE(gui::WaitUntil([&] { return !window->Sound().IsPlaying(); }, 10s));
    EXPECT_EQ(keyboard.sequencesStarted, 1);

    Open(WriteSong(L"lied.vnl", L"Lied", 1));
    window->Run(Command::Play);
    ASSERT_TRUE(window->Sound().IsPlaying());
    EXPECT_EQ(keyboard.sequencesStarted, 2);
    window->Run(Command::Stop);
}

TEST_F(Sound, AnInstrumentThatCannotStartIsNamedAndNothingPlays) {
    TestPlugins plugins;
    OpenSongFor(TestPlugins::Path(L"unstartable"), L"stil.vnl");
    {
        const User user{Dismiss(L"Afspeelfout")};
        window->Run(Command::TogglePlayback);
    }
    EXPECT_EQ(plugins.crashMessages.size(), 1u);
    EXPECT_FALSE(window->Sound().IsPlaying());
    EXPECT_TRUE(window->Commands().IsEnabled(Command::Play));
}

// A sound card that cannot be had is named, and the staves on the MIDI output do not play without it.
TEST_F(Sound, WhereTheSoundPlayerFailsItIsNamedAndNothingPlays) {
    TestPlugins plugins;
    const std::unique_ptr<Score> song = MakeScore(2, 1);
    WriteMusic(*song, "A4:2 r:2", 0);
    WriteMusic(*song, "C4:2 r:2", 1);
    song->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"duet.vnl")));
    Open(folder.Path(L"duet.vnl"));
    ASSERT_TRUE(WriteSettingString(PlayerSection, PlayerDeviceValue, L"[ASIO] Geen"));
    {
        const User user{Dismiss(L"MIDI-fout")};
        window->Run(Command::TogglePlayback);
    }
    EXPECT_FALSE(window->Sound().IsPlaying());
    EXPECT_EQ(SoundingEvents(), 0u);
    EXPECT_TRUE(window->Commands().IsEnabled(Command::Play));
}

// A MIDI output that cannot be had is named once, and the instrument does not play without it.
TEST_F(Sound, WhereTheMidiOutputFailsItIsNamedAndNothingPlays) {
    TestPlugins plugins;
    const std::unique_ptr<Score> song = MakeScore(2, 1);
    WriteMusic(*song, "A4:1", 0);
    WriteMusic(*song, "C4:1", 1);
    song->staves[0].playback.pluginPath = TestPlugins::Path(L"instrument");
    Layout(*song);
    ASSERT_TRUE(WriteScoreFile(*song, folder.Path(L"duet.vnl")));
    Open(folder.Path(L"duet.vnl"));
    NamedOutputs unopenable({L"Poort A", L"Poort B"});
    setting::MidiOutputDevice.Write(L"Poort B");
    {
        const User user{Dismiss(L"MIDI-fout")};
        window->Run(Command::TogglePlayback);
    }
    EXPECT_FALSE(window->Sound().IsPlaying());
    EXPECT_TRUE(window->Commands().IsEnabled(Command::Play));
}

// The plug-in window of a score does not outlast the question whether to close it, whatever the answer.
TEST_F(Sound, ClosingAScorePutsItsInstrumentWindowAwayBeforeItAsks) {
    constexpr wchar_t InstrumentWindow[] = L"Varnelo v 10.53";
    TestPlugins plugins;
    // A folder of its own spares the search for instruments the plug-ins that hang or crash.
    const WideString plugin = folder.Path(L"test_instrument.dll");
    ASSERT_TRUE(CopyFileW(TestPlugins::Path(L"instrument").c_str(), plugin.c_str(), TRUE));
    WritePluginFolders(folder.Path());
    ScoreTab& tab = OpenSongFor(plugin, L"viool.vnl");
    ASSERT_TRUE(window->Sound().OpenVstInstrumentWindow(tab.View(), {&tab.GetScore().staves[0]}));
    ASSERT_NE(FindWindowW(nullptr, InstrumentWindow), nullptr);
    Retitle(tab, L"Anders");
    {
        const User user{Press(L"Dovevirorazedozerivid", L"Annuleer")};
        window->Run(Command::Close);
    }
    EXPECT_EQ(TabCount(), 1u);
    EXPECT_EQ(FindWindowW(nullptr, InstrumentWindow), nullptr);
}

}  // namespace
}  // namespace varnelo
