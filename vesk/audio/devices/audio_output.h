#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>

namespace vesk {

/// Why an output stopped working; the numbers identify the fault in a report.
enum class OutputError : uint8_t {
    None = 0,
    /// dsound.dll has no "DirectSoundCreate8".
    NoCreateEntry = 6,
    /// `Play` answered that another program holds the device.
    DeviceInUse = 11,
    /// Nothing came to be played within five seconds of the start.
    NothingQueued = 12,
    NoDevice = 13,
    /// The device took the buffer away, or did not take a block (waveOut).
    BufferLost = 14,
    /// `Play` answered that the cooperative level is too low.
    PriorityLevelNeeded = 15,
    /// The ring buffer could not be made.
    NoBuffer = 16,
    PlayFailed = 20,
};

/// What a refusal of DirectSound's `Play` means.
OutputError PlayError(HRESULT result);

/// An open sound card with a queue of blocks of float frames. One thread at a time uses it.
class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    virtual ~AudioOutput() = default;

    /// The most that one Queue takes.
    virtual int BlockFrames() const = 0;
    /// How many blocks the queue holds when full.
    virtual int BlockCount() const = 0;
    virtual bool HasRoom() = 0;
    virtual void Queue(std::span<const float> samples) = 0;
    /// Lets the queue sound, once it has a few blocks. Harmless when it sounds already.
    virtual void Start() {}
    /// Queued but not yet played.
    virtual int UnheardFrames() = 0;
    /// Everything queued has reached the speakers, so closing the device now cuts nothing off.
    virtual bool HasFinishedSounding() { return UnheardFrames() == 0; }
    /// Takes back as much of the queue as can still be taken back, and answers how many frames that was.
    virtual int Discard() = 0;
    /// Signalled, for one wait, about each time that a block has been played.
    virtual HANDLE ProgressEvent() const = 0;
    /// Decibels below the device's full volume, for outputs whose volume is their own.
    virtual void SetVolume(int8_t /*decibels*/) {}

    bool HasFailed() const { return error_ != OutputError::None; }
    OutputError Error() const { return error_; }

protected:
    /// The first fault is the one kept.
    void Fail(OutputError error) {
        if (error_ == OutputError::None) error_ = error;
    }

private:
    OutputError error_ = OutputError::None;
};

struct WaveOutQueue {
    int blockMilliseconds;
    int blockCount;
};

/// Both answer null when the device cannot be opened for that format.
std::unique_ptr<AudioOutput> OpenWaveOutOutput(UINT deviceId, int sampleRate, int channels, WaveOutQueue queue);
std::unique_ptr<AudioOutput> OpenDirectSoundOutput(const GUID& device, int sampleRate, int channels);

/// A waveOut device has one volume, whether it is open or not.
void SetWaveOutVolume(UINT deviceId, int8_t decibels);

}  // namespace vesk
