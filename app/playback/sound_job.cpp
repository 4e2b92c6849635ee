/*
 * Wires the commands for playing, the metronome, previewed notes and audio export to one shared
 * MIDI output and one shared sound player. Playback, a preview and the metronome for note entry
 * take turns on that player, so whichever begins first settles with what is sounding.
 * inputMetronomeRuns_ records whether the player's present stream is the input metronome, and
 * metronomeOn_ whether the user wants a metronome at all. Playback ending, a keyboard coming or
 * going and a tab change lead to UpdateInputMetronome, which compares that wish with the
 * situation. Edits, changed options and closing stop playback before the instruments are touched.
 */
#include "app/playback/sound_job.h"

#include <tuple>

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/score_tabs.h"
#include "app/playback/audio_rendering.h"
#include "app/playback/keyboard_host.h"
#include "app/playback/metronome_streams.h"
#include "app/playback/note_input.h"
#include "app/playback/playback_settings.h"
#include "editor/dialogs/options/metronome_volume_popup.h"
#include "editor/view/score_area.h"
#include "interchange/performance/previews.h"
#include "vesk/audio/mp3_encoder.h"
#include "vesk/audio/sound_cache.h"
#include "vesk/audio/wav_file.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/window/message_loop.h"

namespace varnelo {

using namespace std::chrono_literals;

// rack_ and outputs_ are declared before playback_, preview_ and instrumentWindow_, which receive
// references to them here. That declaration order builds them first and destroys them last; the
// order in this list has no say in it.
SoundJob::SoundJob(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices, NoteInput& input, PlaybackBar& bar,
                   SecondaryWindows& windows)
    : window_(window),
      tabs_(tabs),
      notices_(notices),
      input_(input),
      playback_(window, notices, bar, outputs_, rack_,
                [this] {
                    // The input metronome gives way to a playing score, so the end of one is a
                    // moment at which it may be wanted again.
                    UpdateInputMetronome();
                    window_.UpdateControls();
                }),
      preview_(window, outputs_, rack_),
      instrumentWindow_(window, windows, rack_) {
    // Both hooks hold this object, while the input is owned elsewhere; OnDestroy puts empty ones
    // in their place.
    input.onConnectionChanged = [this] { UpdateInputMetronome(); };
    input.isMetronomeOn = [this] { return metronomeOn_; };
    AddPlaybackCommands();
    AddMetronomeCommands();
}

void SoundJob::AddPlaybackCommands() {
    CommandTable& commands = window_.Commands();
    // Repeats and the sounding of placed notes can be switched only with a score open and none
    // playing.
    const auto isIdle = [this] { return window_.ActiveView() && !IsPlaying(); };
    commands.Add(Command::Play, [this] { StartPlayback(); }).EnabledWhen([this] { return playback_.CanPlay(); });
    commands.Add(Command::Stop, [this] { StopPlayback(); }).EnabledWhen([this] { return IsPlaying(); });
    // This command has no enabling condition, so StartPlayback itself has to deal with a missing
    // score or with nothing to play.
    commands.Add(Command::TogglePlayback, [this] {
        IncrementUsageCounter(L"PlayStop");
        // A score between its last sound and the notice that it has ended is not stopped but started: the start sees
        // that it still plays, and does nothing.
        const bool sounding = outputs_.midi.IsPlaying() || !outputs_.player.IsStopped();
        IsPlaying() && sounding ? StopPlayback() : StartPlayback();
    });
    commands.Add(Command::PlaybackOptionsMenu, [this] { ShowPlaybackOptionsMenu(); }).EnabledWhen(window_.HasScore());
    commands.Add(Command::InstrumentPlugin, [this] { SetUpInstrument(); }).EnabledWhen(window_.HasScore());
    // The handlers copy the pointer to the setting, not the loop's pair, which is gone by the time
    // a command runs. Checked state is read from the setting each time, so no second copy can
    // drift from it.
    for (const auto& [command, option] : {std::pair(Command::PlayRepeats, &setting::PlayRepeats),
                                          std::pair(Command::PlayPlacedNotes, &setting::PlayPlacedNotes)}) {
        commands.Add(command, [option] { option->Write(!option->Read()); }).EnabledWhen(isIdle).CheckedWhen([option] {
            return option->Read();
        });
    }
}

void SoundJob::AddMetronomeCommands() {
    CommandTable& commands = window_.Commands();
    commands.Add(Command::MidiMenu, [this] { ShowMidiMenu(); }).EnabledWhen(window_.HasScore());
    commands.Add(Command::Metronome, [this] { ToggleMetronome(); }).EnabledWhen(window_.HasScore()).CheckedWhen([this] {
        return metronomeOn_;
    });
    commands.Add(Command::MetronomeVolume, [this] { ShowMetronomeVolumePopup(false); });
    commands.Add(Command::MetronomeVolumeFromMenu, [this] { ShowMetronomeVolumePopup(true); });
    // The change is applied 200 ms after the message, and the volume is read at that moment rather
    // than taken from the message.
    window_.OnMessage(MetronomeVolumeChangedMessage, [this](WPARAM, LPARAM) {
        volumeTimer_.StartOnce(200ms, [this] { ApplyMetronomeMasterVolume(); });
        return Handled;
    });
}

// Playback

void SoundJob::StartPlayback() {
    // The checks come before anything is silenced: a start that is refused leaves a previewed note
    // and the input metronome sounding. After them both must end, because the score may need the
    // same player and instruments.
    if (!window_.ActiveView()) return notices_.ShowNoScoreNotice(L"Afspelen");
    if (!playback_.CanPlay()) return;
    preview_.SendAllNotesOff();
    StopInputMetronome();
    playback_.Start(metronomeOn_);
}

void SoundJob::ShowPlaybackOptionsMenu() {
    if (!window_.ActiveView()) return;
    PopupMenu()
        .AppendItem(Command::PlaybackInstrumentMenuItem, L"Stel Instrument in...")
        .AppendItem(Command::PlayRepeats, L"Speel Herhalingen af", {.checked = setting::PlayRepeats.Read()})
        .AppendItem(Command::PlayPlacedNotes, L"Speel Noot af op Plaatsing",
                    {.checked = setting::PlayPlacedNotes.Read()})
        .TrackAtCursor(window_);
}

TaskResult SoundJob::RenderAudio(const Score& score, const MidiSequence& performance, const WideString& path,
                                 TaskContext& task, double share) {
    // An unsupported extension is refused here, before any sound is stopped for the sake of the
    // export.
    const bool mp3 = HasExtension(path, L".mp3");
    if (!mp3 && !HasExtension(path, L".wav")) {
        task.ReportError(Format(L"Het formaat (%s) wordt niet ondersteund.", GetExtensionPart(path)));
        return TaskResult::Failed;
    }
    // An instrument cannot play two things at once: what it sounds now, a performance or a previewed note, ends. A
    // score that is heard through MIDI alone plays on while it is written.
    if (rack_.HasLiveInstrument(score)) {
        if (IsPlaying() && !outputs_.player.IsStopped()) StopPlayback();
        // With no score playing and no input metronome, whatever the player still holds is a
        // preview. The input metronome may click on, since it is built without the rack's
        // instruments.
        if (!IsPlaying() && !IsMetronomeRunning()) outputs_.player.Stop();
    }
    return mp3 ? RenderMp3(score, performance, path, task, share)
               : RenderPerformance(score, performance, rack_, path, task, share);
}

TaskResult SoundJob::RenderMp3(const Score& score, const MidiSequence& performance, const WideString& path,
                               TaskContext& task, double share) {
    // The export installs the encoder before anything is built, so this finds it at once. What is left of the progress
    // goes in three equal parts: writing the MIDI file, rendering it and encoding.
    constexpr double RenderShare = 2.0 / 3;
    // The span of zero keeps a possible installation from moving the progress bar.
    ForwardingTaskContext installing(task, 0, 0);
    if (!EnsureComponent(installing, Mp3EncoderComponent)) {
        // Cancelling is told apart from failing first, so that a user who cancels gets no error
        // message.
        if (task.IsCancelled()) return TaskResult::Cancelled;
        task.ReportError(L"Kan MP3 coderingscomponent niet downloaden / installeren");
        return TaskResult::Failed;
    }
    const WideString rendered = MakeUniqueFileName(UserTempFolder(), L".wav");
    ForwardingTaskContext rendering(task, 0, RenderShare);
    // The share handed on shrinks with the progress: a share of 0.9 reaches the rendering as 0.6.
    // The mix is made in the format meant for the encoder, not in that of a WAV export.
    if (const TaskResult result =
            RenderPerformance(score, performance, rack_, rendered, rendering, share * RenderShare, MixFormat::Mp3Input);
        result != TaskResult::Done) {
        std::ignore = DeleteFileRetrying(rendered);  // Unfinished and temporary; the result says what went wrong.
        return result;
    }
    // Continues where rendering ended: it starts at two thirds and spans the last third.
    ForwardingTaskContext encoding(task, RenderShare, 1 - RenderShare);
    const TaskResult encoded = EncodeMp3File(encoding, OpenTemporaryWavFile(rendered), path, ReadMp3EncoderSettings());
    if (encoded == TaskResult::Failed) task.ReportError(L"Kan audiobestand niet converteren/bewaren.");
    return encoded;
}

// Previews

void SoundJob::Preview(const Staff* staff, const std::function<bool(MidiSequence&)>& build) {
    // Runs the builder only if there is a staff and placed notes are to sound. A builder that
    // returns false ends it here as well, before StopPlayback, so a silent preview does not
    // interrupt a playing score.
    MidiSequence preview;
    if (!staff || !setting::PlayPlacedNotes.Read() || !build(preview)) return;
    StopPlayback();
    // A note on MIDI sounds beside the metronome; one on an instrument takes the player from it until it has sounded.
    const bool metronome = IsMetronomeRunning();
    // False leaves inputMetronomeRuns_ alone, for then the player was not taken over from the
    // metronome.
    if (!preview_.Play(*staff, preview, metronome)) return;
    // The player now sounds the note. Were the flag left set, IsMetronomeRunning would take that
    // note for the metronome until the player stops.
    inputMetronomeRuns_ = false;
    if (!metronome) return;
    // Without restarting the input, which may be gathering the next chord.
    metronomeReturn_.StartOnce(1s, [this] {
        // Asked again after the second has passed: meanwhile the metronome may have been switched
        // off, the keyboard unplugged, a score started, or the clicks brought back by another
        // route.
        if (IsInputMetronomeWanted() && !IsMetronomeRunning()) PlayInputMetronome();
    });
}

void SoundJob::PreviewEvent(const Event& event) {
    // Capturing by reference is sound because Preview calls the builder before it returns and does
    // not keep it.
    Preview(event.GetStaff(), [&](MidiSequence& preview) { return PreviewChord(preview, event); });
}

void SoundJob::PreviewCaretPitch(const Staff& staff, int pitch) {
    Preview(&staff, [&](MidiSequence& preview) { return PreviewPitch(preview, staff, pitch); });
}

void SoundJob::PreviewChordSymbol(const ChordSymbol& chord) {
    // A chord symbol without an owner has no staff, and Preview then does nothing.
    Preview(chord.owner ? chord.owner->staff : nullptr,
            [&](MidiSequence& preview) { return PreviewFretboardChord(preview, chord); });
}

// The metronome

void SoundJob::ShowMidiMenu() {
    if (!window_.ActiveView()) return notices_.ShowNoScoreNotice(L"MIDI");
    PopupMenu menu;
    menu.AppendItem(Command::MidiInputOptions, L"MIDI-invoerinstellingen...")
        .AppendItem(Command::MetronomeOptions, L"Metronoominstellingen...")
        .AppendItem(Command::MetronomeVolumeFromMenu, L"Metronoomvolume aanpassen")
        .AppendSeparator()
        .AppendItem(Command::Metronome, L"Schakel Metronoom in", {.checked = metronomeOn_});
    window_.TrackMenu(menu, Command::MidiMenu);
}

void SoundJob::ToggleMetronome() {
    // Flipped before either branch, since UpdateInputMetronome reads the new value. During
    // playback the metronome joins or leaves the mix; otherwise it has the player to itself.
    metronomeOn_ = !metronomeOn_;
    IsPlaying() ? playback_.SetMetronome(metronomeOn_) : UpdateInputMetronome();
}

bool SoundJob::IsInputMetronomeWanted() const {
    return metronomeOn_ && window_.ActiveView() && input_.IsConnected() && !IsPlaying();
}

void SoundJob::PlayInputMetronome() {
    // At its own volume from the first click on.
    inputMetronomeRuns_ =
        outputs_.PlayStream(window_, BuildInputMetronomeStream(), L"Metronoomfout", {}, MetronomeMasterVolume());
}

void SoundJob::UpdateInputMetronome() {
    if (!IsInputMetronomeWanted()) return StopInputMetronome();
    // A metronome that already runs is left alone; starting the stream anew would break its beat.
    if (IsMetronomeRunning()) return;
    PlayInputMetronome();
    input_.OnInputMetronomeStarted();
}

void SoundJob::StopInputMetronome() {
    // The player is stopped only if the flag says its stream is the metronome; the sound of a
    // score or a preview stays untouched. Clearing the flag in the same step makes a second call
    // harmless. The tempo is taken from the input in either case.
    if (std::exchange(inputMetronomeRuns_, false)) outputs_.player.Stop();
    input_.TakeInputTempo();
}

void SoundJob::FollowInputTempo(double beatsPerMinute) {
    input_.FollowInputTempo(beatsPerMinute);
}

void SoundJob::ShowMetronomeVolumePopup(bool underToolbar) {
    ItemRect popup = window_.DluToPixels({0, 0, MetronomeVolumePopupDlu.cx, MetronomeVolumePopupDlu.cy});
    const std::optional<ItemRect> button = window_.Toolbar().GetButtonAnchor(Command::MidiMenu);
    // Without a toolbar button to hang from, the popup falls back to its place above the control
    // in the window.
    if (underToolbar && button) {
        const POINT corner = window_.Toolbar().ToScreen({button->x, button->Bottom()});
        popup = popup.Moved(corner.x, corner.y);
    } else {
        // The volume control may be hidden; the playback menu's control then serves as the anchor.
        const NativeWindow own = window_.Item(Command::MetronomeVolume);
        const ItemRect control = (own.IsVisible() ? own : window_.Item(Command::PlaybackMenu)).ScreenRect();
        // The furthest left edge that keeps the popup and a margin inside the window. With the
        // window's right side at 1000, a margin of 10 and a width of 200 it is 790: a control at
        // 850 gets its popup at 790, one at 700 gets it at 700.
        const int furthest = window_.ScreenRect().Right() - window_.DluToPixelsX(dlu::Margin) - popup.width;
        popup =
            popup.Moved(std::min(control.x, furthest), control.y - popup.height - window_.DluToPixelsX(dlu::Gap) / 2);
    }
    RunMetronomeVolumePopup(window_, popup);
}

void SoundJob::ApplyMetronomeMasterVolume() {
    // Only a metronome that is heard changes: a playback that plays through MIDI alone starts none.
    if (outputs_.player.IsStopped() || !metronomeOn_) return;
    if (IsPlaying()) {
        // Here the clicks are one voice in a mix, so the volume is set on that voice; the player's
        // own volume would change the instruments too.
        playback_.SetMetronome(true);
    } else {
        outputs_.player.SetVolume(MetronomeMasterVolume());
    }
}

// Instruments

/// For the selected staff, or else for all that are not percussion.
void SoundJob::SetUpInstrument() {
    ScoreEditorView* view = window_.ActiveView();
    // The plug-ins come second, so that without a score they are not asked for.
    if (!view || !EnsureInstrumentPlugins()) return;
    const std::optional<BarRange>& bars = view->GetSelection().Bars();
    const bool oneStaff = bars && bars->staff != BarRange::AllStaves;
    std::vector<Staff*> staves;
    for (Staff& staff : view->GetScore().staves) {
        // A score's only staff counts even if it is percussion, or the list would be empty. With a
        // guitar and a drum staff and no single staff selected, only the guitar is listed; a drum
        // staff alone is listed.
        const bool isPitched = staff.type != StaffType::Percussion || view->GetScore().StaffCount() == 1;
        // A selected staff is taken whatever its type, percussion included.
        if (oneStaff ? staff.index == bars->staff : isPitched) staves.push_back(&staff);
    }
    instrumentWindow_.Open(*view, staves);
}

void SoundJob::CloseVstInstrumentWindows(const Score& score) {
    if (instrumentWindow_.IsOpenFor(score)) instrumentWindow_.Close();
}

void SoundJob::PruneRack() {
    std::vector<const Score*> scores;
    // Scores in all open tabs count, not just the active one, so changing tabs does not cost a
    // score its instruments.
    for (const ScoreTab* tab : tabs_.All()) scores.push_back(&tab->GetScore());
    rack_.KeepOnly(scores);
}

// What happens in the window

bool SoundJob::PrepareForOptions() {
    // Closed in any case, also if the user then chooses to keep the metronome and the options stay
    // shut.
    instrumentWindow_.Close();
    // Heard alone while notes are entered, or beside playback.
    const bool heard = metronomeOn_ && window_.ActiveView() && !outputs_.player.IsStopped();
    if (!heard) return true;
    const bool stop = AskTwoChoices(
        window_,
        L"Varnelo moet de metronoom stoppen voordat u toegang krijgt tot de opties. Wilt u nu de metronoom stoppen?",
        L"Stop eerst de metronoom", L"Stop Metronoom", L"Annuleer");
    // Switches the metronome off rather than just silencing the player; with metronomeOn_ still
    // set, the next update would start it again.
    if (stop) ToggleMetronome();
    return stop;
}

// Other folders may allow other plug-ins, so all are loaded anew.
void SoundJob::OnOptionsChanged() {
    // Must precede the emptying of the rack, whose instruments a playing score may be using. The
    // empty list keeps none of them.
    StopPlayback();
    rack_.KeepOnly({});
}

bool SoundJob::QueryClose() {
    // Closing is not refused from here; playback and the plug-in window end before the answer is
    // given.
    StopPlayback();
    instrumentWindow_.Close();
    return true;
}

void SoundJob::OnDestroy() {
    // Cleared first, so that an update of the input metronome set off by the stopping below finds
    // it unwanted and starts nothing.
    metronomeOn_ = false;
    input_.onConnectionChanged = [] {};
    input_.isMetronomeOn = [] { return false; };
    StopPlayback();
    // A stream may still be handing its last block to the device; the window waits for it, but not for ever.
    outputs_.midi.StopStream();
    constexpr auto LongestStopWait = 5000ms;
    constexpr auto StopWaitStep = 100ms;
    const auto busy = [this] {
        const MidiOutput::State state = outputs_.midi.GetState();
        return state == MidiOutput::State::Playing || state == MidiOutput::State::Stopping;
    };
    // At most 50 rounds of 100 ms. The wait handles messages, so the window is not frozen while
    // the output finishes.
    for (auto waited = 0ms; busy() && waited < LongestStopWait; waited += StopWaitStep)
        WaitWithMessages(StopWaitStep, window_);
    StopInputMetronome();
    // Only a run that used the sample cache has set its folder.
    CleanSoundCache();
}

// A score plays on behind another tab; only its plug-in window goes with it.
void SoundJob::OnTabDeactivating(ScoreTab& tab) {
    CloseVstInstrumentWindows(tab.GetScore());
}

void SoundJob::OnTabClosing(ScoreTab& tab) {
    // Compares views, so closing one tab leaves a score that plays from another undisturbed.
    if (playback_.IsPlaying(tab.View())) StopPlayback();
    CloseVstInstrumentWindows(tab.GetScore());
}

void SoundJob::OnTabActivated(ScoreTab*) {
    PruneRack();
    // If no view is active any more, the condition for the input metronome fails and this stops
    // it.
    UpdateInputMetronome();
}

void SoundJob::OnScoreEdited() {
    // First, because the steps after it may change or drop instruments that the playing score
    // uses.
    StopPlayback();
    instrumentWindow_.FollowScore();
    PruneRack();
}

bool SoundJob::OnKeyDown(KeyCode key) {
    // False leaves Escape to whoever else handles it when there is no plug-in window to close.
    if (key != VK_ESCAPE || !instrumentWindow_.IsOpen()) return false;
    instrumentWindow_.Close();
    return true;
}

}  // namespace varnelo
