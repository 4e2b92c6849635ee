#pragma once

#include "app/frame/job.h"
#include "app/playback/instrument_window.h"
#include "app/playback/note_preview.h"
#include "app/playback/score_playback.h"

namespace varnelo {

class NoteInput;
class Notices;
class PlaybackBar;
class ScoreTabs;
class SecondaryWindows;

/// Decides what is heard: the score, a note that was just entered, or the metronome for playing notes in.
class SoundJob final : public Job, public SoundService {
public:
    SoundJob(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices, NoteInput& input, PlaybackBar& bar,
             SecondaryWindows& windows);

    bool IsPlaying() const override { return playback_.IsPlaying(); }
    void StopPlayback() override { playback_.Stop(); }
    void PreviewEvent(const Event& event) override;
    void PreviewCaretPitch(const Staff& staff, int pitch) override;
    void PreviewChordSymbol(const ChordSymbol& chord) override;
    bool IsMetronomeRunning() const override { return inputMetronomeRuns_ && !outputs_.player.IsStopped(); }
    void FollowInputTempo(double beatsPerMinute) override;
    bool EnsureInstrumentPlugins() override { return instrumentWindow_.EnsureInstrumentPlugins(); }
    bool OpenVstInstrumentWindow(ScoreEditor& editor, const std::vector<Staff*>& staves) override {
        return instrumentWindow_.Open(editor, staves);
    }
    void CloseVstInstrumentWindows(const Score& score) override;
    bool PrepareForOptions() override;
    bool IsInstrumentWindowOpen() const override { return instrumentWindow_.IsOpen(); }
    TaskResult RenderAudio(const Score& score, const MidiSequence& performance, const WideString& path,
                           TaskContext& task, double share) override;

private:
    /// Renders to a temporary WAV file and encodes that with the installed encoder.
    TaskResult RenderMp3(const Score& score, const MidiSequence& performance, const WideString& path, TaskContext& task,
                         double share);
    bool QueryClose() override;
    void OnDestroy() override;
    void OnOptionsChanged() override;
    void OnTabDeactivating(ScoreTab& tab) override;
    void OnTabActivated(ScoreTab*) override;
    void OnTabClosing(ScoreTab& tab) override;
    void OnScoreEdited() override;
    bool OnKeyDown(KeyCode key) override;

    void AddPlaybackCommands();
    void AddMetronomeCommands();
    void StartPlayback();
    void ShowPlaybackOptionsMenu();
    void SetUpInstrument();
    void ShowMidiMenu();
    void ToggleMetronome();
    void ShowMetronomeVolumePopup(bool underToolbar);
    void ApplyMetronomeMasterVolume();
    /// It runs while it is on, a score is open, a keyboard is connected and nothing else plays.
    void UpdateInputMetronome();
    bool IsInputMetronomeWanted() const;
    void PlayInputMetronome();
    void StopInputMetronome();
    void Preview(const Staff* staff, const std::function<bool(MidiSequence&)>& build);
    void PruneRack();

    MainScoreWindow& window_;
    const ScoreTabs& tabs_;
    Notices& notices_;
    NoteInput& input_;
    InstrumentRack rack_;
    SoundOutputs outputs_;
    ScorePlayback playback_;
    NotePreview preview_;
    InstrumentWindow instrumentWindow_;
    bool metronomeOn_ = false;
    bool inputMetronomeRuns_ = false;
    Timer volumeTimer_;
    /// Brings the metronome back once a previewed note has had the player.
    Timer metronomeReturn_;
};

}  // namespace varnelo
