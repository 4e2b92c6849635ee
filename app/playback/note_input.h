#pragma once

#include <functional>

#include "app/frame/job.h"
#include "app/playback/input_tempo.h"
#include "vesk/audio/device_notification.h"
#include "vesk/audio/midi_input.h"
#include "vesk/window/timer.h"

namespace varnelo {

class KeyboardHost;

/// Connects the source of played notes, a MIDI keyboard or the one on the screen, and hands its notes to the view.
class NoteInput final : public Job, private MidiInputListener {
public:
    NoteInput(MainScoreWindow& window, ScoreSound& sound, KeyboardHost& keyboard);

    bool IsConnected() const;
    /// Forgets the keys that are down and reads the notes at the input tempo from now on.
    void TakeInputTempo();
    /// The metronome has just started: the tempo is no longer locked.
    void OnInputMetronomeStarted();
    void FollowInputTempo(double beatsPerMinute);

    std::function<void()> onConnectionChanged = [] {};
    std::function<bool()> isMetronomeOn = [] { return false; };

private:
    void OnStarted() override { ConnectMidiInput(); }
    void OnOptionsChanged() override;
    void OnTabActivated(ScoreTab*) override;
    void OnMidiInEvent(int deviceId, const MidiEvent& event, uint32_t milliseconds) override;

    void OnKeyboardFormChanged();
    void OnKeyboardNote(int note, bool down);
    void OnMidiNote(const MidiEvent& event, uint32_t milliseconds);
    /// A device has arrived: the input connects when it has nothing to play on.
    void RetryMidiInput();
    /// A device has gone: the input takes another, or has none.
    void CheckMidiInput();

    bool OpenMidiInput(const WideString& name);
    bool OpenFirstMidiInput();
    /// The device of the user's choice, or else the first one that opens.
    void ConnectMidiInput();
    void AfterConnectionChange();
    /// 120 without a score; the metronome's while it is on; else the score's first, or 120 while the tempo is locked.
    double InputTempo() const;

    MainScoreWindow& window_;
    ScoreSound& sound_;
    KeyboardHost& keyboard_;
    MidiInput input_;
    /// Of the device that is open.
    WideString deviceName_;
    TempoFollower follower_;
    uint32_t keyboardStart_ = 0;
    Timer retryTimer_;
    Timer checkTimer_;
    AudioDeviceNotification deviceNotification_;
};

}  // namespace varnelo
