#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "vesk/audio/midi_port.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/unique_handle.h"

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
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;
    ~MidiInput();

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
    /// The steady clock's milliseconds when input last started.
    uint32_t GetStartTime() const { return startTime_; }

private:
    /// What a notice carries to the input's own thread.
    enum class Notice { Time = 1, Event = 2, Started = 3, Stopped = 4 };
    /// Until input first starts, only the notice that it stopped is handled.
    enum class State { Started = 0, Made = 2 };

    /// On the driver's thread.
    void OnMessage(uint32_t message, uint32_t milliseconds);
    void PostNotice(Notice notice, const MidiEvent& event, uint32_t milliseconds);
    void OnNotice(Notice notice, const MidiEvent& event, uint32_t milliseconds);
    void ArmIdleTimer();
    void KillIdleTimer();
    void OnIdleTimer();
    static void CALLBACK IdleTimerProcedure(HWND window, UINT message, UINT_PTR id, DWORD time);

    MidiInputListener* listener_;
    MidiTrack* recording_ = nullptr;
    std::atomic<double> tempo_ = 120;
    int deviceId_ = 0;
    State state_ = State::Made;
    bool started_ = false;
    std::atomic<uint32_t> lastTimestamp_ = 0;
    std::atomic<uint32_t> lastTickCount_ = 0;
    uint32_t startTime_ = 0;
    NotifyWindow notify_;
    /// Carries the idle timer; the driver's thread has it set again through `notify_`.
    UniqueHandle<HWND, DestroyWindow> timerWindow_;
    std::unique_ptr<MidiInputPort> port_;
};

}  // namespace vesk
