#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/help/help_menu.h"
#include "score/model/namespace.h"
#include "vesk/audio/loop_preview.h"
#include "vesk/audio/peak_analysis.h"
#include "vesk/audio/sound_player.h"
#include "vesk/audio/transcription_analyzer.h"
#include "vesk/audioui/keyboard_strip.h"
#include "vesk/audioui/level_meter.h"
#include "vesk/audioui/note_view.h"
#include "vesk/audioui/time_axis.h"
#include "vesk/audioui/volume_slider.h"
#include "vesk/audioui/wave_window_control.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/window_toolbar.h"
#include "vesk/window/keys.h"
#include "vesk/window/timer.h"
#include "vesk/window/tip_banner.h"
#include "vesk/window/window_placement.h"

namespace varnelo {

/// What the transcription window asks of the program around it.
struct TranscriptionHost {
    /// Opens a MIDI file as a score in the main window.
    std::function<void(const WideString& midiPath)> importAsScore;
    /// Stops the score that plays, because the recording has started to.
    std::function<void()> stopScorePlayback;
};

/// The window in which a musician loads a recording and sees, while it plays, which piano keys sound: a keyboard
/// strip, a note view of the spectral peaks and of the keys the model found, a time axis and a waveform, with
/// transport buttons and sliders for speed, display gain, tuning and the model's threshold.
class TranscriptionWindow final : public ToolWindow, private vesk::SoundPlayerListener, private KeyHandler {
public:
    explicit TranscriptionWindow(TranscriptionHost host);
    ~TranscriptionWindow() override;

    /// Shows the window; without a path the open dialog follows at once.
    bool Open(HWND owner, const WideString& path);
    /// Loads a recording: audio of any kind the program reads, or a MIDI file, which is rendered first.
    void LoadRecording(const WideString& path);
    void StopPlayback();

    bool IsLoaded() const { return loaded_; }
    /// Whether the waveform of the recording has been on screen for a moment.
    bool IsWavePainted() const { return wavePainted_; }
    bool IsPlaying() const { return !player_.IsStopped(); }
    uint32_t PlayPosition() const { return position_; }
    double PlaySpeed() const { return speed_; }
    const vesk::TranscriptionAnalyzer& Analyzer() const { return analyzer_; }
    const WideString& RecordingPath() const { return recordingPath_; }

    void OnInit() override;
    void OnDestroy() override;
    void OnHelp() override;
    void UpdateControls() override;
    void OnCommand(int id, int notification) override;
    void LayoutAt(const ItemRect& area) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Recording;

    /// The menu bar and the caption toolbar.
    void BuildMenus();

    // Loading.
    void OpenRecording();
    /// The file that the recording is read from: the path itself, or the rendering of a ".mid" file. False when there
    /// is no room to convert into, or the rendering did not complete.
    [[nodiscard]] bool PrepareWorkingFile(const WideString& path, WideString& working);
    void ForgetRecording();
    void BuildWaveStream();
    void ShowMidiImportBanner();

    // Playback and navigation.
    void Play();
    void Stop();
    void TogglePlay();
    void ToggleLoop();
    void BackToStart();
    void ToEnd();
    void Step(bool forward);
    void PressSeek(bool forward);
    void ClickSeek(bool forward);
    void ReleaseSeek(bool forward);
    void Scrub();
    void ScrollTo(int position);
    /// Moves the play position, and playback with it; false when it stood there already.
    bool MoveTo(int64_t position);
    /// The same, and a scrub preview that sounds is centred there too.
    void MovePreviewTo(int64_t position);
    void Refresh();
    void ShowPlayState(bool playing);
    void StopLoopPreview();
    /// The frame of the recording that a position the player gives stands for.
    uint32_t HeardPosition(int32_t milliseconds);
    /// One sound at a time: the recording's playback ends the score's.
    void StopScorePlayback() const;
    int32_t StepSamples(bool forward) const;
    void ApplyVolume();

    // Settings.
    void ApplySettings();
    void ReadSliders();
    void OnSlider(ItemId slider);
    void SetOrientation(int orientation);
    void PollAnalysis();

    // The player's news.
    void OnPlayStopped() override;
    void OnPosition(int32_t milliseconds) override;
    void OnLevels(const vesk::LevelSnapshot& levels) override;

    // Keys.
    bool OnKeyDown(KeyCode key) override;
    bool OnKeyRepeat(KeyCode key) override;
    bool OnKeyUp(KeyCode key) override;

    LRESULT OnViewNotification(int code, WPARAM wParam);
    int Orientation() const { return orientation_; }
    int ScrollPage() const;

    TranscriptionHost host_;
    CaptionToolbar caption_;
    WindowToolbar toolbar_;
    TutorialMenuState tutorials_;
    vesk::WaveWindowControl wave_;
    vesk::KeyboardStrip keyboard_;
    vesk::NoteView noteView_;
    vesk::TimeAxis timeAxis_;
    vesk::NoteNamePicture noteName_;
    vesk::LevelMeter meter_;
    vesk::VolumeSlider volume_;
    TipBanner banner_;

    vesk::TranscriptionAnalyzer analyzer_;
    vesk::PeakAnalysis peaks_;
    vesk::LSoundPlayer player_;
    vesk::LoopPreviewState scrub_{player_};

    WideString openedPath_;
    WideString recordingPath_;
    WideString midiSource_;
    /// The file the recording is read from; the rendering of a MIDI file is ours, and deleted with the recording.
    WideString workingFile_;
    bool workingFileIsOurs_ = false;
    vesk::SoundStreamRef playStream_;
    vesk::SoundStreamRef peakStream_;
    vesk::SoundStreamRef analysisStream_;
    bool loaded_ = false;
    uint32_t length_ = 0;
    uint32_t position_ = 0;
    bool loop_ = false;
    bool userStopped_ = false;
    // Set from the first move of a note-view drag until it ends: the dragged place is the play position then.
    bool viewDragged_ = false;
    bool wasPlaying_ = false;
    /// A seek button is down, and whether its press has made its step yet.
    bool seekHeld_ = false;
    bool seekStepped_ = false;
    /// The click that a button reports with its release is the step that its press made.
    bool seekClickTaken_ = false;
    double speed_ = 1.0;
    /// Of the gain slider, as the note view last took it.
    int gainPosition_ = -1;
    double viewSeconds_ = 6.0;
    int rewindMs_ = 500;
    int fastForwardMs_ = 500;
    bool showWave_ = true;
    bool showTimeAxis_ = true;
    int orientation_ = 0;
    bool wavePainted_ = false;

    vesk::Timer firstOpen_;
    vesk::Timer wavePaintedMark_;
    vesk::Timer analysisPoll_;
    vesk::Timer seekRepeat_;
    vesk::Timer seekClickEnd_;
};

}  // namespace varnelo
