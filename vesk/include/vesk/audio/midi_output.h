#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "vesk/audio/midi_port.h"
#include "vesk/audio/midi_source.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/worker_thread.h"

namespace vesk {

/// Called on the output's own thread, which must handle messages.
class MidiOutputListener {
public:
    virtual ~MidiOutputListener() = default;

    virtual void OnMidiPlay() {}
    virtual void OnMidiStopped(bool /*reachedEnd*/) {}
    virtual void OnMidiPaused() {}
    /// With the context given to SetListener.
    virtual void OnMidiPosition(int32_t /*milliseconds*/, intptr_t /*context*/) {}
    /// An event that has a tag is being heard.
    virtual void OnMidiEventPlayed(int32_t /*tag*/) {}
    /// After OnMidiStopped, when the sequence came to its end.
    virtual void OnMidiFinished() {}
};

/// Told on the output's own thread when the MIDI clock has moved out of step with real time, as when the device fell
/// silent for a while: what keeps in step with the clock goes to where it stands now.
class MidiResyncListener {
public:
    virtual ~MidiResyncListener() = default;

    virtual void OnMidiResync() {}
};

/// Plays a sequence on a MIDI device, and sends it single messages. Use it on the thread that created it.
class MidiOutput {
public:
    enum class State { Stopped, Stopping, Paused, Playing };

    MidiOutput();
    /// Stops without telling the listener.
    ~MidiOutput();

    /// The context is the listener's own, passed back with each position.
    void SetListener(MidiOutputListener* listener, intptr_t context = 0);
    void SetResyncListener(MidiResyncListener* listener);
    /// On unless turned off.
    void SetCloseAtEnd(bool close) { closeAtEnd_ = close; }

    [[nodiscard]] bool Open(int deviceId);
    bool Close();
    bool IsOpen() const { return open_; }
    /// Of the last successful Open; 0 before that.
    int GetDeviceId() const { return deviceId_; }

    /// Pauses what is playing.
    void SetSequence(MidiSequence sequence);
    /// Always from the beginning of the sequence. Opens the last device afresh unless paused.
    [[nodiscard]] bool Play();
    /// False when there was nothing to stop.
    bool StopStream();
    State GetState() const { return state_; }
    bool IsPlaying() const { return state_ == State::Playing; }
    /// The time being heard, for LSoundPlayer::Play to keep in step with. Slightly negative just after Play.
    int32_t GetTimeMs() const;

    /// Takes the device lock and makes sure that a device is open for SendNow: the last one, when none is. True with
    /// the lock held, which UnlockDirectSend gives back after the sends; false with the lock given back.
    [[nodiscard]] bool LockForDirectSend();
    void UnlockDirectSend();
    /// Holds the device lock from LockForDirectSend for as long as it lives; false when no device would open.
    class DirectSendLock {
    public:
        explicit DirectSendLock(MidiOutput& output) : output_(output), held_(output.LockForDirectSend()) {}
        ~DirectSendLock() {
            if (held_) output_.UnlockDirectSend();
        }
        DirectSendLock(const DirectSendLock&) = delete;
        DirectSendLock& operator=(const DirectSendLock&) = delete;
        explicit operator bool() const { return held_; }

    private:
        MidiOutput& output_;
        bool held_;
    };
    bool SendNow(const MidiEvent& event);
    /// From 0 to 1.
    bool SetChannelVolume(int channel, double volume);

private:
    MidiPort::Callbacks PortCallbacks();
    void SendSequence(TaskContext& task);
    bool DeliverBlock(TaskContext& task, std::span<const MidiStreamRecord> block);
    void WaitUntilHeard(TaskContext& task);
    void PostPosition();
    /// Tells the resync listener when the clock has run faster or slower than real time since it was last looked at.
    void CheckClock();
    void PostWhilePlaying(std::function<void()> notice);
    void Finish();

    MidiOutputListener* listener_;
    MidiResyncListener* resyncListener_;
    /// The sender's while it runs: the clock and the real time when the clock was last found in step.
    struct ClockMark {
        int32_t clock;
        std::chrono::steady_clock::time_point when;
    };
    std::optional<ClockMark> clockMark_;
    intptr_t context_ = 0;
    State state_ = State::Stopped;
    bool open_ = false;
    bool closeAtEnd_ = true;
    /// 0..127: every channel's expression on opening is this share of the full value.
    int masterVolume_ = MidiMaxValue;
    int deviceId_ = 0;
    MidiSource source_;              // The sender's while it runs.
    std::atomic<unsigned> run_ = 0;  // Tells the notices of one playback from those of the next.
    UniqueKernelHandle blockDone_;
    NotifyWindow notify_;
    std::unique_ptr<MidiPort> port_;
    WideString portName_;
    /// Keeps direct sends apart from opening and closing the port. Open and Close take it again inside.
    std::recursive_mutex deviceLock_;
    WorkerThread sender_;
};

}  // namespace vesk
