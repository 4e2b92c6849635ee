#pragma once

#include <utility>
#include <vector>

#include <functional>

#include "app/playback/instrument_rack.h"
#include "app/playback/sound_outputs.h"
#include "interchange/performance/performance_builder.h"
#include "vesk/audio/metronome.h"
#include "vesk/window/timer.h"

namespace varnelo {

class MainScoreWindow;
class Notices;
class PlaybackBar;
class ScoreEditorView;

/// Plays the active score and shows where it is, also while another tab is in front. MIDI is the clock; VST instruments
/// and the metronome are mixed beside it on the sound card.
/// The frame of the mix, at 44,100 frames a second, that is heard when the MIDI output is that far in.
int32_t MixFrameAtMidiTime(int32_t milliseconds);

class ScorePlayback final : private MidiOutputListener, private MidiResyncListener, private SoundPlayerListener {
public:
    ScorePlayback(MainScoreWindow& window, Notices& notices, PlaybackBar& bar, SoundOutputs& outputs,
                  InstrumentRack& rack, std::function<void()> onEnded);
    ~ScorePlayback() override;

    bool IsPlaying() const { return view_ != nullptr; }
    bool IsPlaying(const ScoreEditorView& view) const { return view_ == &view; }
    /// Nothing plays, and what is selected holds events.
    bool CanPlay() const;
    void Start(bool withMetronome);
    /// The score must not change or close before this has been called.
    void Stop();
    /// While playing: brings the metronome in at the volume that is set now, or takes it out.
    void SetMetronome(bool on);

private:
    void OnMidiStopped(bool reachedEnd) override;
    void OnMidiPosition(int32_t milliseconds, intptr_t context) override;
    void OnMidiEventPlayed(int32_t tag) override;
    void OnMidiResync() override;
    void OnPlayStopped() override;
    void OnPosition(int32_t milliseconds) override;

    /// Clears what shows that the score plays, and forgets it; what sounds is left alone.
    void EndPlayback();
    bool HasInstrumentVoices() const { return instrumentVoices_ > 0; }
    bool Prepare(ScoreEditorView& view, MidiSequence& performance, PerformanceBuilder& builder);
    bool StartOutputs(MidiSequence performance, bool withMetronome);
    bool StartMixer();
    LSoundPlayer::Clock MidiClock();
    int MetronomeVoice() const;
    void AddMetronomeVoice(const SoundStreamRef& metronome);
    void RemoveMetronomeVoice();
    void RemoveAllVoices();
    SoundStreamRef MetronomeStream() const;
    void ShowRepeatsHint();
    void LightCuesUpTo(int32_t milliseconds);

    MainScoreWindow& window_;
    Notices& notices_;
    PlaybackBar& bar_;
    SoundOutputs& outputs_;
    InstrumentRack& rack_;
    std::function<void()> onEnded_;
    PlaybackMixer mixer_;
    int instrumentVoices_ = 0;
    std::vector<TempoMapEntry> tempoMap_;
    NoteLinkTable noteLinks_;
    /// Of the score that is playing.
    ScoreEditorView* view_ = nullptr;
    int followedBar_ = -1;
    /// When no note is left to the MIDI output, the tagged events by their time in milliseconds: the sound card's
    /// clock lights them then.
    std::vector<std::pair<int32_t, int32_t>> cues_;
    size_t nextCue_ = 0;
    Timer hintTimer_;
};

}  // namespace varnelo
