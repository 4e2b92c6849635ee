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
    /// Forgets the keys that are down and takes the tempo anew: the metronome's if it runs, 120 while the tempo is
    /// locked, else the score's.
    void Restart();
    void FollowInputTempo(double beatsPerMinute);

    std::function<void()> onConnectionChanged = [] {};

private:
    void OnStarted() override { ConnectMidiInput(); }
    void OnOptionsChanged() override;
    void OnTabActivated(ScoreTab*) override { Restart(); }
    void OnMidiInEvent(int deviceId, const MidiEvent& event, uint32_t milliseconds) override;

    void OnKeyboardFormChanged();
    void OnKeyboardNote(int note, bool down);
    void OnMidiNote(const MidiEvent& event, uint32_t milliseconds);
    void OnDevicesChanged(std::chrono::milliseconds settleTime);

    bool OpenMidiInput(const WideString& name);
    /// The device of the user's choice, or else the first one that opens.
    void ConnectMidiInput();
    void AfterConnectionChange();
    double InputTempo() const;

    MainScoreWindow& window_;
    ScoreSound& sound_;
    KeyboardHost& keyboard_;
    MidiInput input_;
    /// Of the device that is open.
    WideString deviceName_;
    TempoFollower follower_;
    uint32_t keyboardStart_ = 0;
    Timer settleTimer_;
    AudioDeviceNotification deviceNotification_;
};

}  // namespace varnelo
