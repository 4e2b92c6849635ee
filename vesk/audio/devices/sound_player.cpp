#include "vesk/audio/sound_player.h"

#include <algorithm>
#include <optional>

#include "audio_output.h"
#include "playback_tap.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

constexpr WaveOutQueue PlayerQueue{.blockMilliseconds = 100, .blockCount = 64};
constexpr int MostDirectSoundChannels = 8;
/// Enough to last until the feeder thread runs.
constexpr int HeadStartBlocks = 4;
constexpr int GrowthWaitMilliseconds = 150;
constexpr DWORD LongestWaitMilliseconds = 1000;
/// Between two blocks, so that the feeder never takes the processor for long.
constexpr DWORD PauseMilliseconds = 5;

SoundPlayerListener nobody;

std::unique_ptr<AudioOutput> OpenOutput(const OutputDeviceSetting& device, int sampleRate, int channels) {
    switch (device.kind) {
        case OutputDeviceKind::Mme:
            return OpenWaveOutOutput(device.waveDeviceId, sampleRate, channels, PlayerQueue);
        case OutputDeviceKind::DirectSound:
            return OpenDirectSoundOutput(device.guid, sampleRate, channels);
        default:
            return nullptr;
    }
}

void RaisePriority(WorkerThread& thread, std::atomic<bool>& raised, bool raise) {
    if (raised.exchange(raise) == raise) return;
    SetThreadPriority(thread.Handle(), raise ? THREAD_PRIORITY_TIME_CRITICAL : THREAD_PRIORITY_NORMAL);
}

/// A stream that starts elsewhere is sought before the tap sees it, so that the ring goes on where it stands.
SoundStreamRef PrepareStream(SoundStreamRef stream, int sampleRate, int channels, PlaybackTap& tap,
                             std::optional<int32_t> start = std::nullopt) {
    ConvertSoundFormat(stream, sampleRate, channels);
    SoundStreamRef limited = LimiterTransform().Apply(stream);
    if (start) limited->Seek(*start);
    return std::make_shared<PlaybackTapFilter>(limited, tap);
}

}  // namespace

LSoundPlayer::LSoundPlayer()
    : listener_(&nobody),
      wakeup_([this] { OnWake(); }),
      doneHandler_("LSoundPlayerDoneHandlerThread<T>", [this](TaskContext& task) { HandleDoneBlocks(task); }),
      feeder_("LSoundPlayer<T>", [this](TaskContext& task) { Feed(task); }) {}

LSoundPlayer::~LSoundPlayer() = default;

void LSoundPlayer::SetListener(SoundPlayerListener* listener) {
    listener_ = listener ? listener : &nobody;
}

void LSoundPlayer::SetOutputDevice(const OutputDeviceSetting& device) {
    Stop();
    device_ = device;
}

void LSoundPlayer::SetVolume(int8_t decibels) {
    // Kept also for waveOut, whose device keeps its own: a DirectSound output chosen later starts at it.
    volume_ = decibels;
    if (device_.kind == OutputDeviceKind::Mme) return SetWaveOutVolume(device_.waveDeviceId, decibels);
    if (output_) output_->SetVolume(volume_);
}

bool LSoundPlayer::Play(const SoundStreamRef& stream, const Clock& inStepWith) {
    Stop();
    if (!stream->IsGood()) return false;
    const int channels = std::min(
        stream->Channels(), device_.kind == OutputDeviceKind::DirectSound ? MostDirectSoundChannels : MaxChannels);
    output_ = OpenOutput(device_, stream->SampleRate(), channels);
    if (!output_) return false;
    output_->SetVolume(volume_);
    std::optional<int32_t> startFrame;
    if (inStepWith) {
        // A clock that has not started yet is waited for in silence, or the stream would run ahead of it. Under Wine
        // a DirectSound ring and waveOut reach the speakers equally late, as recordings of both show.
        const int32_t start = inStepWith();
        leadInFrames_ = MillisecondsToSamples(std::max(-start, 0), stream->SampleRate());
        startFrame = MillisecondsToSamples(std::max(start, 0), stream->SampleRate());
    }
    tap_ = std::make_unique<PlaybackTap>();
    stream_ = PrepareStream(stream, stream->SampleRate(), channels, *tap_, startFrame);
    if (!StartFeeding()) {
        Release();
        return false;
    }
    listener_->OnPlayStarted();
    return true;
}

void LSoundPlayer::Stop() {
    if (IsStopped()) return;
    Release();
    listener_->OnPlayStopped();
}

void LSoundPlayer::Release() {
    feeder_.Stop();
    paused_ = false;
    hasNews_ = false;
    output_.reset();
    stream_.Reset();
    tap_.reset();
    queued_.clear();
    lastPlayedLevels_.reset();
    leadInFrames_ = 0;
    seekFloor_ = 0;
    report_ = {};
}

void LSoundPlayer::Seek(int32_t frame) {
    if (IsStopped() || paused_) return;
    feeder_.Stop();
    // waveOut gives back all it holds; the DirectSound ring keeps its queued audio, so up to that much of the old
    // place is heard first.
    if (device_.kind != OutputDeviceKind::DirectSound) {
        output_->Discard();
        queued_.clear();
    }
    stream_->Seek(frame);
    seekFloor_ = stream_->GetPosition();
    hasNews_ = false;
    listener_->OnPosition(SamplesToMilliseconds(stream_->GetPosition(), stream_->SampleRate()));
    if (!StartFeeding()) Publish(Progress::Failed);
}

void LSoundPlayer::Pause() {
    if (IsStopped() || paused_) return;
    feeder_.Stop();
    paused_ = true;
    seekFloor_ = 0;
    positionAtHold_ = stream_->GetPosition();
    // waveOut gives every queued buffer back at once; a rewind goes to what it had played by then.
    if (device_.kind != OutputDeviceKind::DirectSound) {
        rewindTarget_ = PositionBefore(output_->Discard());
        queued_.clear();
    }
}

void LSoundPlayer::ReplaceStream(const SoundStreamRef& stream) {
    if (!paused_ || !stream->IsGood()) return;
    stream_ = PrepareStream(stream, stream_->SampleRate(), stream_->Channels(), *tap_, positionAtHold_);
}

int32_t LSoundPlayer::RewindQueuedAudio() {
    if (!paused_) return 0;
    // Seeking the tap takes the ring's write index back with the stream.
    if (device_.kind != OutputDeviceKind::DirectSound) {
        stream_->Seek(rewindTarget_);
        tap_->restart = true;
        return 0;
    }
    const int frames = output_->Discard();
    // Also with nothing to take back, the seek drops what the limiter has read ahead.
    stream_->Seek(PositionBefore(frames));
    if (frames > 0) tap_->restart = true;
    queued_.clear();
    return frames;
}

void LSoundPlayer::Realign(const Clock& clock) {
    if (!paused_ || !clock) return;
    // waveOut gave its queue back when the hold began.
    if (device_.kind == OutputDeviceKind::DirectSound) output_->Discard();
    queued_.clear();
    const int32_t time = clock();
    leadInFrames_ = MillisecondsToSamples(std::max(-time, 0), stream_->SampleRate());
    stream_->Seek(MillisecondsToSamples(std::max(time, 0), stream_->SampleRate()));
    seekFloor_ = stream_->GetPosition();
    tap_->restart = true;
}

void LSoundPlayer::Resume() {
    if (!std::exchange(paused_, false)) return;
    if (!StartFeeding()) Publish(Progress::Failed);
}

bool LSoundPlayer::StartFeeding() {
    for (int block = 0; block < HeadStartBlocks; ++block) QueueBlock();
    output_->Start();
    if (output_->HasFailed()) return false;
    Publish(Progress::Playing);
    feederRaised_ = false;
    return feeder_.Start(THREAD_PRIORITY_NORMAL);
}

void LSoundPlayer::Feed(TaskContext& task) {
    backlog_ = 0;
    doneHandlerRaised_ = false;
    ResetEvent(bufferDone_.get());
    if (!doneHandler_.Start(THREAD_PRIORITY_NORMAL)) return Publish(Progress::Failed);
    FeedUntilDone(task);
    doneHandler_.Stop();
}

void LSoundPlayer::FeedUntilDone(TaskContext& task) {
    while (!task.IsCancelled()) {
        if (output_->HasFailed()) return Publish(Progress::Failed);
        TakeBufferDone(task, 0);
        const int64_t remaining = leadInFrames_ > 0 ? leadInFrames_ : stream_->FramesLeft();
        if (remaining > 0) {
            if (QueueBlock()) {
                task.Sleep(PauseMilliseconds);
                continue;
            }
            // The output is full: what lags now is the handling of played blocks.
            backlog_ = 0;
            RaisePriority(doneHandler_, doneHandlerRaised_, true);
            RaisePriority(feeder_, feederRaised_, false);
            TakeBufferDone(task, LongestWaitMilliseconds);
        } else if (stream_->IsLengthUnknown()) {
            // A source that grows while it plays: the feeder is the one to keep up.
            RaisePriority(feeder_, feederRaised_, true);
            RaisePriority(doneHandler_, doneHandlerRaised_, false);
            stream_->Wait(GrowthWaitMilliseconds);
            Publish(Progress::Playing);
            task.Sleep(PauseMilliseconds);
        } else if (output_->HasFinishedSounding()) {
            return Publish(Progress::Finished);
        } else {
            Publish(Progress::Playing);
            TakeBufferDone(task, LongestWaitMilliseconds);
            task.Sleep(PauseMilliseconds);
        }
    }
}

/// Waits that long for a played block, and tells of it.
void LSoundPlayer::TakeBufferDone(TaskContext& task, DWORD milliseconds) {
    if (task.WaitForHandle(bufferDone_.get(), milliseconds) != WaitResult::Done) return;
    ResetEvent(bufferDone_.get());
    Publish(Progress::Playing);
}

/// The done handler's loop: it passes each block that the output has played on to the feeder and the window.
void LSoundPlayer::HandleDoneBlocks(TaskContext& task) {
    const int behind = output_->BlockCount() / 2;
    for (;;) {
        const WaitResult result = task.WaitForHandle(output_->ProgressEvent(), LongestWaitMilliseconds);
        if (result == WaitResult::Cancelled) return;
        if (result == WaitResult::TimedOut) continue;
        SetEvent(bufferDone_.get());
        if (!hasNews_.exchange(true)) wakeup_.Wake();
        // Many blocks played while the feeder had room to fill: the feeder lags.
        if (backlog_++ > behind && !feederRaised_) {
            RaisePriority(feeder_, feederRaised_, true);
            RaisePriority(doneHandler_, doneHandlerRaised_, false);
        }
    }
}

bool LSoundPlayer::QueueBlock() {
    const int64_t available = leadInFrames_ > 0 ? leadInFrames_ : stream_->FramesLeft();
    const auto frames = static_cast<int>(std::clamp<int64_t>(available, 0, output_->BlockFrames()));
    if (frames == 0 || !output_->HasRoom()) return false;
    block_.resize(stream_->SampleCount(frames));
    if (leadInFrames_ > 0) {
        std::ranges::fill(block_, 0.0F);
        leadInFrames_ -= frames;
    } else {
        stream_->Read(block_.data(), frames);
    }
    output_->Queue(block_);
    queued_.push_back({frames});
    MeasureLevels(block_, stream_->Channels(), queued_.back().levels);
    return true;
}

/// Where the stream stood that many output frames ago.
int32_t LSoundPlayer::PositionBefore(int frames) const {
    int32_t offset = -frames;
    stream_->Control(StreamControl::MapOffset, offset);
    return ClampFrames(int64_t{stream_->GetPosition()} + offset);
}

void LSoundPlayer::Publish(Progress progress) {
    const int unheard = output_->UnheardFrames();
    int inQueue = 0;
    for (const QueuedBlock& block : queued_) inQueue += block.frames;
    while (!queued_.empty() && (inQueue -= queued_.front().frames) >= unheard) {
        lastPlayedLevels_ = std::move(queued_.front().levels);
        queued_.pop_front();
    }
    // waveOut shows the block it has handed back last; DirectSound the chunk now sounding.
    const bool showsPlayed = device_.kind == OutputDeviceKind::Mme && lastPlayedLevels_;
    Report report{progress, std::max(PositionBefore(unheard), seekFloor_), stream_->GetLength(),
                  showsPlayed       ? *lastPlayedLevels_
                  : queued_.empty() ? LevelSnapshot(stream_->SampleCount(1), SilentDb)
                                    : queued_.front().levels};
    const std::scoped_lock lock(reportMutex_);
    report_ = std::move(report);
    if (!hasNews_.exchange(true)) wakeup_.Wake();
}

LSoundPlayer::Report LSoundPlayer::LastReport() const {
    const std::scoped_lock lock(reportMutex_);
    return report_;
}

void LSoundPlayer::OnWake() {
    if (!hasNews_.exchange(false) || paused_) return;
    const Report report = LastReport();
    if (report.progress == Progress::Playing) {
        listener_->OnPosition(GetPositionMs());
        listener_->OnLevels(report.levels);
        return;
    }
    if (report.progress == Progress::Finished) listener_->OnPosition(GetStreamLengthMs());
    // The listener may have started something else meanwhile.
    if (LastReport().progress != Progress::Playing) Stop();
}

int32_t LSoundPlayer::GetPositionMs() const {
    return SamplesToMilliseconds(LastReport().position, stream_->SampleRate());
}

LevelSnapshot LSoundPlayer::GetLevels() const {
    return LastReport().levels;
}

int32_t LSoundPlayer::GetPlayingLength() const {
    return LastReport().length;
}

int32_t LSoundPlayer::GetStreamLengthMs() const {
    return SamplesToMilliseconds(GetPlayingLength(), stream_->SampleRate());
}

}  // namespace vesk
