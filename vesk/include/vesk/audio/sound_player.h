#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "vesk/audio/levels.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/worker_thread.h"

namespace vesk {

class AudioOutput;
struct PlaybackTap;

/// Called on the player's own thread, which must handle messages.
class SoundPlayerListener {
public:
    virtual ~SoundPlayerListener() = default;

    virtual void OnPlayStarted() {}
    virtual void OnPlayStopped() {}
    /// Both tell of what is being heard, not of what has been read ahead.
    virtual void OnPosition(int32_t /*milliseconds*/) {}
    virtual void OnLevels(const LevelSnapshot& /*levels*/) {}
};

/// Plays one stream on a sound card. A feeder thread reads the stream, so leave that alone unless the player is
/// stopped or paused. A change is made heard at once like this:
///
///     player.Pause();
///     mixer.RemoveVoice(metronome);
///     player.ReplaceStream(mixer.GetOutput());
///     player.RewindQueuedAudio();
///     player.Resume();
class LSoundPlayer {
public:
    /// Answers the time in milliseconds, which may be negative, of something else that is playing.
    using Clock = std::function<int32_t()>;

    LSoundPlayer();
    /// Stops without telling the listener.
    ~LSoundPlayer();

    void SetListener(SoundPlayerListener* listener);
    /// Stops what is playing.
    void SetOutputDevice(const OutputDeviceSetting& device);
    void SetVolume(int8_t decibels);

    /// Plays from the stream's position; or, given a clock, from the time that it shows once the device is ready.
    [[nodiscard]] bool Play(const SoundStreamRef& stream, const Clock& inStepWith = {});
    void Stop();
    bool IsStopped() const { return !output_; }
    /// Only while playing and not paused.
    void Seek(int32_t frame);

    /// A short hold in which the stream is not read. What a DirectSound ring holds goes on sounding; waveOut gives its
    /// queue back at once.
    void Pause();
    /// Only while paused. The new stream goes on from where the old one stood.
    void ReplaceStream(const SoundStreamRef& stream);
    /// Only while paused. Takes the stream back to what is being heard. Answers how many frames were taken back from a
    /// DirectSound ring; 0 on waveOut, whose queue the hold has already given back.
    int32_t RewindQueuedAudio();
    /// Only while paused. Takes the stream to the time that the clock shows and drops what is queued; a clock that is
    /// still short of 0 is waited for in silence.
    void Realign(const Clock& clock);
    void Resume();

    int32_t GetPositionMs() const;
    LevelSnapshot GetLevels() const;
    /// In frames.
    int32_t GetPlayingLength() const;
    int32_t GetStreamLengthMs() const;
    /// The samples played most recently, for a view of the waveform; none while stopped. The feeder writes it while
    /// it plays, so it is read only during a hold.
    const PlaybackTap* GetPlaybackTap() const { return tap_.get(); }

private:
    enum class Progress { Playing, Finished, Failed };

    /// What the feeder knows, for the player's own thread to read.
    struct Report {
        Progress progress = Progress::Playing;
        int32_t position = 0;
        int32_t length = 0;
        /// Without playback, one silent channel.
        LevelSnapshot levels = LevelSnapshot(1, SilentDb);
    };

    struct QueuedBlock {
        int frames;
        LevelSnapshot levels;
    };

    void Release();
    bool StartFeeding();
    void Feed(TaskContext& task);
    void FeedUntilDone(TaskContext& task);
    void TakeBufferDone(TaskContext& task, DWORD milliseconds);
    void HandleDoneBlocks(TaskContext& task);
    bool QueueBlock();
    int32_t PositionBefore(int frames) const;
    void Publish(Progress progress);
    Report LastReport() const;
    void OnWake();

    SoundPlayerListener* listener_;
    OutputDeviceSetting device_;
    int8_t volume_ = 0;
    bool paused_ = false;
    int32_t positionAtHold_ = 0;
    /// Where the stream stood before the frames that a waveOut hold gave back.
    int32_t rewindTarget_ = 0;
    /// The frame of the last seek: the shown position does not go back before it while older audio still sounds.
    int32_t seekFloor_ = 0;

    // The feeder's while it runs.
    std::unique_ptr<PlaybackTap> tap_;
    SoundStreamRef stream_;
    std::unique_ptr<AudioOutput> output_;
    std::vector<float> block_;
    std::deque<QueuedBlock> queued_;
    /// Of the last block that waveOut has handed back, which is what its level meter shows.
    std::optional<LevelSnapshot> lastPlayedLevels_;
    /// Silence still to be queued before the stream.
    int32_t leadInFrames_ = 0;

    mutable std::mutex reportMutex_;
    Report report_;
    std::atomic<bool> hasNews_ = false;
    WakeupWindow wakeup_;

    /// Set by the done handler for each block that the output has played; reset by the feeder once it has seen it.
    UniqueKernelHandle bufferDone_ = MakeEvent(EventReset::Manual);
    /// Blocks played since the feeder last found the output full.
    std::atomic<int> backlog_ = 0;
    // Whichever thread is behind runs at time-critical priority, the other at normal.
    std::atomic<bool> feederRaised_ = false;
    std::atomic<bool> doneHandlerRaised_ = false;
    /// Runs while the feeder does, and started and stopped by it.
    WorkerThread doneHandler_;
    WorkerThread feeder_;
};

}  // namespace vesk
