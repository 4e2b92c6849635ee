#include "app/playback/score_playback.h"

#include <algorithm>
#include <ranges>

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/playback_bar.h"
#include "app/playback/metronome_streams.h"
#include "app/playback/playback_settings.h"
#include "app/playback/played_bar_following.h"
#include "app/services/optional_services.h"
#include "editor/view/score_editor_view.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

/// The instruments are voices 1, 2, ..., and the metronome the one after them.
constexpr int FirstInstrumentVoice = 1;

/// The event of which every selected note is part, or null.
const Event* SelectedEvent(const Selection& selection) {
    const std::vector<Note*> notes = selection.CollectSelectedNotes();
    if (notes.empty()) return nullptr;
    const Event* event = notes.front()->event;
    return std::ranges::all_of(notes, [event](const Note* note) { return note->event == event; }) ? event : nullptr;
}

/// A note, chord or rest that is selected is where playing starts; one that the mouse wheel just changed is not.
void ChooseWhatToPlay(ScoreEditorView& view, PerformanceBuilder& builder) {
    const Score& score = view.GetScore();
    Selection& selection = view.GetSelection();
    if (selection.IsTransient()) selection.Clear();
    if (const Event* event = SelectedEvent(selection)) {
        builder.StartAtEvent(*event);
    } else if (const std::optional<BarRange>& bars = selection.Bars()) {
        builder.firstMeasure = score.GetMeasure(bars->first);
        builder.lastMeasure = score.GetMeasure(bars->Last());
        builder.staffFilter = bars->staff == BarRange::AllStaves ? PerformanceOptions::AllStaves : bars->staff;
    }
    builder.voiceMuted = view.Voices().muted;
    builder.voiceMuted[view.CurrentVoice()] = false;
    builder.playRepeats = setting::PlayRepeats.Read();
    builder.tempoPercent = view.tempoScalePercent;
    // With the metronome the mix ends with its first voice to end, so every instrument must last as long as the music.
    builder.padEnd = std::ranges::any_of(score.staves, [](const Staff& staff) { return staff.playback.UsesPlugin(); });
}

// A note that the view leaves out, in a hidden part or voice, is not lit and not followed.
bool IsShownIn(const ScoreEditorView& view, const Note& note) {
    const Staff* staff = note.event ? note.event->GetStaff() : nullptr;
    return staff && staff->IsVisible() && view.Voices().IsVoiceShown(note.event->VoiceIndex());
}

/// Each tagged event's time in milliseconds and its tag, in the order of time; at one time, as playback sends them.
std::vector<std::pair<int32_t, int32_t>> TaggedEventTimes(const MidiSequence& performance) {
    std::vector<std::pair<int32_t, int32_t>> cues;
    for (const MidiTrack& track : std::views::reverse(performance.Tracks())) {
        for (const MidiEvent& event : track.events) {
            if (event.tag != MidiEvent::NoTag)
                cues.emplace_back(performance.TicksToMilliseconds(event.time), event.tag);
        }
    }
    std::ranges::stable_sort(cues, {}, &std::pair<int32_t, int32_t>::first);
    return cues;
}

/// The tags of the events heard in the first 100 ms, of at most 1,024 events: their notes are lit as playing starts.
std::vector<int32_t> OpeningTags(const MidiSequence& performance) {
    constexpr int32_t OpeningMs = 100;
    constexpr size_t MostEvents = 1024;
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const MidiTrack& track : std::views::reverse(performance.Tracks())) {
        for (const MidiEvent& event : track.events) {
            const int32_t milliseconds = performance.TicksToMilliseconds(event.time);
            if (milliseconds <= OpeningMs) events.emplace_back(milliseconds, event.tag);
        }
    }
    std::ranges::stable_sort(events, {}, &std::pair<int32_t, int32_t>::first);
    if (events.size() > MostEvents) events.resize(MostEvents);
    std::vector<int32_t> tags;
    for (const auto& [milliseconds, tag] : events) {
        if (tag != MidiEvent::NoTag) tags.push_back(tag);
    }
    return tags;
}

}  // namespace

ScorePlayback::ScorePlayback(MainScoreWindow& window, Notices& notices, PlaybackBar& bar, SoundOutputs& outputs,
                             InstrumentRack& rack, std::function<void()> onEnded)
    : window_(window), notices_(notices), bar_(bar), outputs_(outputs), rack_(rack), onEnded_(std::move(onEnded)) {
    outputs_.midi.SetListener(this);
    outputs_.midi.SetResyncListener(this);
    outputs_.player.SetListener(this);
}

ScorePlayback::~ScorePlayback() {
    outputs_.midi.SetListener(nullptr);
    outputs_.midi.SetResyncListener(nullptr);
    outputs_.player.SetListener(nullptr);
}

bool ScorePlayback::CanPlay() const {
    const ScoreEditorView* view = window_.ActiveView();
    if (!view || IsPlaying()) return false;
    const std::optional<BarRange>& bars = view->GetSelection().Bars();
    return view->GetScore().RangeHasEvents(bars ? bars->ToScoreRange() : ScoreRange());
}

void ScorePlayback::Start(bool withMetronome) {
    if (!CanPlay()) return;
    Service<Transcriber>().StopPlayback();
    ScoreEditorView& view = *window_.ActiveView();
    view.EndActiveTool();
    window_.SelectTool(Tool::Select);
    outputs_.midi.StopStream();
    outputs_.player.Stop();

    MidiSequence performance;
    PerformanceBuilder builder(performance, view.GetScore(), noteLinks_);
    ChooseWhatToPlay(view, builder);
    if (!Prepare(view, performance, builder)) return onEnded_();

    view_ = &view;
    followedBar_ = -1;
    const std::vector<int32_t> opening = OpeningTags(performance);
    if (!StartOutputs(std::move(performance), withMetronome)) return Stop();
    for (const int32_t tag : opening) OnMidiEventPlayed(tag);
    if (!builder.playRepeats && builder.HasRepeats()) ShowRepeatsHint();
}

bool ScorePlayback::Prepare(ScoreEditorView& view, MidiSequence& performance, PerformanceBuilder& builder) {
    InstrumentRack::Mixed mixed;
    RemoveAllVoices();
    const TaskResult result = RunProgressTask(window_, L"Voorbereiden om af te spelen...", [&](TaskContext& task) {
        if (const TaskResult built = builder.Build(task); built != TaskResult::Done) return built;
        mixed = rack_.MixInstruments(view.GetScore(), performance, mixer_, task, FirstInstrumentVoice);
        return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Done;
    });
    if (result == TaskResult::Failed) {
        notices_.ShowBanner(L"Kan de muziek niet afspelen. Er zijn geen hoorbare noten op uw partituur.");
    }
    if (result != TaskResult::Done) return false;
    // A score is heard whole or not at all: the first instrument that cannot start stops it before anything sounds.
    if (!mixed.errors.empty()) {
        RemoveAllVoices();
        ShowErrorMessage(window_, mixed.errors.front(), L"Afspeelfout");
        return false;
    }
    instrumentVoices_ = mixed.voiceCount;
    tempoMap_ = MakeTempoMap(performance);
    return true;
}

bool ScorePlayback::StartOutputs(MidiSequence performance, bool withMetronome) {
    const auto fail = [this](const wchar_t* text) {
        ShowErrorMessage(window_, text, SoundOutputs::MidiErrorTitle);
        return false;
    };
    // The MIDI output always plays and keeps the time. Where the instruments take every note it sends none, so the
    // sound card's clock lights them.
    cues_ = HasNotesLeftToMidi(performance) ? decltype(cues_)() : TaggedEventTimes(performance);
    nextCue_ = 0;
    outputs_.midi.SetSequence(std::move(performance));
    if (!outputs_.OpenMidi())
        return fail(L"Afspelen werkt niet. Probeer uw luidsprekers of koptelefoon opnieuw te verbinden.");
    if (withMetronome) AddMetronomeVoice(MetronomeStream());
    if (!outputs_.midi.Play()) return fail(L"Kan geen midi spelen");
    if (!mixer_.HasVoices()) return true;
    const int32_t midiMs = outputs_.midi.GetTimeMs();
    if (midiMs < 0) return StartMixer();
    const SoundStreamRef output = mixer_.GetOutput();
    output->Seek(MixFrameAtMidiTime(midiMs));
    return outputs_.PlayStream(window_, output, SoundOutputs::MidiErrorTitle);
}

int32_t MixFrameAtMidiTime(int32_t milliseconds) {
    constexpr int32_t MixRate = 44100;
    return milliseconds / 1000 * MixRate + milliseconds % 1000 * MixRate / 1000;
}

bool ScorePlayback::StartMixer() {
    // The mix keeps step with the MIDI output; one that has not started sounding yet is waited for in silence.
    return outputs_.PlayStream(window_, mixer_.GetOutput(), SoundOutputs::MidiErrorTitle, MidiClock());
}

LSoundPlayer::Clock ScorePlayback::MidiClock() {
    if (!outputs_.midi.IsPlaying()) return {};
    return [this] { return outputs_.midi.GetTimeMs(); };
}

// The MIDI clock has jumped: the mix of the score follows it to where it stands.
void ScorePlayback::OnMidiResync() {
    LSoundPlayer& player = outputs_.player;
    if (!IsPlaying() || player.IsStopped()) return;
    player.Pause();
    player.Realign(MidiClock());
    player.Resume();
}

// The metronome never ends, so while it plays the mix ends with the instruments.
void ScorePlayback::AddMetronomeVoice(const SoundStreamRef& metronome) {
    mixer_.SetStereoVoice(metronome, MetronomeVoice());
    mixer_.SetEndsWithFirstVoice(true);
}

void ScorePlayback::RemoveMetronomeVoice() {
    mixer_.RemoveVoice(MetronomeVoice());
    mixer_.SetEndsWithFirstVoice(false);
}

void ScorePlayback::RemoveAllVoices() {
    mixer_.RemoveAllVoices();
    mixer_.SetEndsWithFirstVoice(false);
}

int ScorePlayback::MetronomeVoice() const {
    return FirstInstrumentVoice + instrumentVoices_;
}

SoundStreamRef ScorePlayback::MetronomeStream() const {
    return BuildPlaybackMetronomeStream(tempoMap_, view_->GetScore().measures.front().timeSignature.beats);
}

void ScorePlayback::SetMetronome(bool on) {
    LSoundPlayer& player = outputs_.player;
    if (!HasInstrumentVoices() || player.IsStopped()) {
        player.Stop();
        RemoveAllVoices();
        instrumentVoices_ = 0;
        if (!on || !IsPlaying()) return;
        AddMetronomeVoice(MetronomeStream());
        StartMixer();
        return;
    }
    player.Pause();
    RemoveMetronomeVoice();
    if (on) {
        const SoundStreamRef metronome = MetronomeStream();
        metronome->Seek(mixer_.GetPosition());
        AddMetronomeVoice(metronome);
    }
    player.ReplaceStream(mixer_.GetOutput());
    player.RewindQueuedAudio();
    player.Resume();
}

void ScorePlayback::Stop() {
    if (!IsPlaying()) return;
    outputs_.midi.StopStream();
    outputs_.player.Stop();
    RemoveAllVoices();
    instrumentVoices_ = 0;
    EndPlayback();
}

void ScorePlayback::EndPlayback() {
    ScoreEditorView* view = std::exchange(view_, nullptr);
    if (!view) return;
    noteLinks_.clear();
    cues_.clear();
    view->GetPlaybackDisplay().Clear();
    bar_.ResetPlayTime();
    onEnded_();
}

// At the end of the MIDI music a metronome of its own is stopped; instruments that still sound play on, and playing
// ends with them.
void ScorePlayback::OnMidiStopped(bool reachedEnd) {
    if (reachedEnd && HasInstrumentVoices() && !outputs_.player.IsStopped()) return;
    Stop();
}

void ScorePlayback::OnPlayStopped() {
    if (IsPlaying()) {
        if (!outputs_.midi.IsPlaying()) Stop();
        return;
    }
    // The instruments that rang on after the music have ended.
    RemoveAllVoices();
    instrumentVoices_ = 0;
}

// While the sound card plays, its position is the time shown; the MIDI clock shows where it stopped, and is the only
// clock of a score that is heard through MIDI alone.
void ScorePlayback::OnMidiPosition(int32_t milliseconds, intptr_t /*context*/) {
    if (IsPlaying() && (!outputs_.midi.IsPlaying() || outputs_.player.IsStopped())) bar_.ShowPlayTime(milliseconds);
}

void ScorePlayback::OnPosition(int32_t milliseconds) {
    if (!IsPlaying()) return;
    bar_.ShowPlayTime(milliseconds);
    LightCuesUpTo(milliseconds);
}

void ScorePlayback::LightCuesUpTo(int32_t milliseconds) {
    while (IsPlaying() && nextCue_ < cues_.size() && cues_[nextCue_].first <= milliseconds) {
        OnMidiEventPlayed(cues_[nextCue_++].second);
    }
}

void ScorePlayback::OnMidiEventPlayed(int32_t tag) {
    const PlayedNotes* played = FindPlayedNotes(noteLinks_, tag);
    if (!IsPlaying() || !played || played->notes.empty() || !IsShownIn(*view_, *played->notes.front())) return;
    PlaybackDisplay& display = view_->GetPlaybackDisplay();
    const bool starts = played->kind == PlayedNotes::Kind::NoteOn;
    int bar = AtEnd;
    for (const Note* note : played->notes) {
        display.SetSounding(*note->event, starts);
        bar = std::min(bar, note->event->MeasureIndex());
    }
    if (starts && FollowsPlayedBar(view_->GetScore(), bar, followedBar_)) {
        followedBar_ = bar;
        display.ScrollNoteIntoView(bar);
    }
}

void ScorePlayback::ShowRepeatsHint() {
    const int hintsLeft = setting::RepeatsHintsLeft.Read();
    if (hintsLeft < 1) return;
    setting::RepeatsHintsLeft.Write(hintsLeft - 1);
    window_.ShowBalloonTip(Command::PlayRepeats, L"Schakel deze knop in om herhaling te beluisteren.");
    hintTimer_.StartOnce(4s, [this] { window_.GetBalloon().Hide(); });
}

}  // namespace varnelo
