#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>

namespace vesk {

/// An open sound card with a queue of blocks of float frames. One thread at a time uses it.
class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    virtual ~AudioOutput() = default;

    /// The most that one Queue takes.
    virtual int BlockFrames() const = 0;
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

    bool HasFailed() const { return failed_; }

protected:
    void Fail() { failed_ = true; }

private:
    bool failed_ = false;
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
