#pragma once

#include <cstdint>
#include <memory>

#include "vesk/audio/midi_port.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/core/notify_window.h"

namespace vesk {

/// Called on the input's own thread, which must handle messages. Times count from the start of input.
class MidiInputListener {
public:
    virtual ~MidiInputListener() = default;

    virtual void OnMidiInStarted() {}
    virtual void OnMidiInStopped() {}
    /// After each event, and ten times a second while none comes.
    virtual void OnMidiInTime(int /*deviceId*/, uint32_t /*milliseconds*/) {}
    virtual void OnMidiInEvent(int /*deviceId*/, const MidiEvent& /*event*/, uint32_t /*milliseconds*/) {}
};

/// Hands the channel messages of a MIDI input device to the thread that created it.
class MidiInput {
public:
    /// Event times are in these ticks, at the current tempo.
    static constexpr int TicksPerQuarter = 960;

    MidiInput();

    void SetListener(MidiInputListener* listener);
    /// Gets every event too; null for none.
    void SetRecordingTrack(MidiTrack* track) { recording_ = track; }
    /// In beats per minute.
    double GetTempo() const { return tempo_; }
    void SetTempo(double tempo) { tempo_ = tempo; }

    /// Closes the device that was open.
    [[nodiscard]] bool Open(int deviceId);
    [[nodiscard]] bool Start();
    /// False when no device was open or the device refused to close; either way none is open afterwards.
    bool Close();
    bool IsOpen() const { return port_ != nullptr; }
    int GetDeviceId() const { return deviceId_; }

private:
    void PostWhileStarted(unsigned session, std::function<void()> notice);
    void OnMessage(uint32_t message, uint32_t milliseconds);
    void NoteTime(uint32_t milliseconds);
    void OnIdleTimer();

    MidiInputListener* listener_;
    MidiTrack* recording_ = nullptr;
    double tempo_ = 120;
    int deviceId_ = 0;
    bool started_ = false;
    unsigned session_ = 0;  // Tells the messages of one opening from those of the next.
    uint32_t lastTimestamp_ = 0;
    uint32_t lastTickCount_ = 0;
    OneShotTimer idleTimer_;
    NotifyWindow notify_;
    std::unique_ptr<MidiInputPort> port_;
};

}  // namespace vesk
