#include "vesk/video/video_conversion.h"

#include <algorithm>
#include <new>
#include <vector>

#include "vesk/core/format.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/video_stages.h"

namespace vesk {
namespace {

/// How far the sound runs ahead of the pictures: half a second.
constexpr int32_t SoundLeadMs = 500;
/// Of the progress bar: the position is shown this often.
constexpr DWORD ProgressIntervalMs = 100;
/// A growing sound stream that has nothing yet is asked again this often, at the end for this long in all.
constexpr DWORD GrowthPollMs = 30;
constexpr DWORD GrowthWaitMs = 3000;
/// A source that is not waited for is given this long for each frame, and asked this often in a row at most.
constexpr int32_t FramePollMs = 100;
constexpr int EmptyPollLimit = 300;

int32_t FramesToMs(int64_t frames, int32_t rate) {
    if (rate <= 0) return 0;
    return static_cast<int32_t>(frames / rate * 1000 + frames % rate * 1000 / rate);
}

int64_t MsToFrames(int32_t ms, int32_t rate) {
    if (rate <= 0) return 0;
    return int64_t{ms} / 1000 * rate + int64_t{ms} % 1000 * rate / 1000;
}

class Conversion {
public:
    Conversion(TaskContext& task, VideoConversionJob& job) : task_(task), job_(job) {}

    TaskResult Run() {
        task_.SetStatusText(L"Videobestand converteren...", 0);
        ShowPosition(0, 100);
        const int32_t duration = job_.frames->DurationMs();
        const int32_t limit = job_.limitMs;
        total_ = duration > 0 ? (limit > 0 && limit < duration ? limit : duration) : std::max(limit, 0);
        // Without a known end the bar can only show that work goes on.
        const bool determinate = total_ != 0 && duration != FrameSource::OpenEnded;
        if (determinate) {
            task_.EndIndeterminate();
        } else {
            task_.BeginIndeterminate();
        }
        TaskResult result = PrepareSound() ? Loop() : TaskResult::Failed;
        // Every way out passes here, also one that failed before the first frame; completing the file lets go of
        // the sink, so the time it reached is taken first.
        job_.finalTimeMs = job_.writer.sink->LastTimeMs();
        if (result == TaskResult::Done) result = CompleteSound();
        if (result == TaskResult::Done && !job_.writer.Finish()) result = TaskResult::Failed;
        // An encoder whose wait was cancelled fails its write: that is still the user's cancel.
        if (result == TaskResult::Failed && task_.IsCancelled()) result = TaskResult::Cancelled;
        if (result == TaskResult::Done && determinate) task_.SetProgress(1);
        if (!determinate) task_.EndIndeterminate();
        return result;
    }

private:
    /// False when the sound cannot pass through: the writer expects another format, or there is no room for it.
    bool PrepareSound() {
        SoundStream& audio = *job_.audio;
        hasSound_ = job_.writer.takesSound && audio.IsGood();
        rate_ = hasSound_ ? audio.SampleRate() : DefaultSampleRate;
        channels_ = hasSound_ ? audio.Channels() : 1;
        if (hasSound_ && (rate_ != job_.writer.sound->SampleRate() || channels_ != job_.writer.sound->Channels())) {
            return false;
        }
        try {
            samples_.resize(size_t(channels_) * MaxBlockFrames);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    TaskResult Loop() {
        const int32_t step = rate_ * SoundLeadMs / 1000;
        // One record for every frame: a source that draws into it keeps its pixels from one frame to the next.
        VideoFrame frame;
        int emptyPolls = 0;
        for (;;) {
            if (task_.IsCancelled()) return TaskResult::Cancelled;
            if (job_.frames->IsFailed()) return TaskResult::Failed;
            if (!job_.waitForFrames && emptyPolls >= EmptyPollLimit) return TaskResult::Done;
            bool moreSound = false;
            if (hasSound_) {
                const int64_t n = std::clamp<int64_t>(job_.audio->FramesLeft(), 0, step);
                if (!MoveSound(n)) return task_.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
                moreSound = n > 0;
                if (moreSound) emptyPolls = 0;
            }
            const int32_t soundMs = FramesToMs(soundTotal_, rate_);
            while (!task_.IsCancelled()) {
                if (moreSound && started_ && previousMs_ >= soundMs) break;
                // Sound that a growing stream delivers meanwhile goes first once the pictures have reached it.
                if (!moreSound && hasSound_) moreSound = job_.audio->FramesLeft() > 0;
                if (!GetFrame(frame)) {
                    if (job_.waitForFrames) {
                        if (job_.frames->IsFailed()) return TaskResult::Failed;
                        return task_.IsCancelled() ? TaskResult::Cancelled : TaskResult::Done;
                    }
                    // Not yet, perhaps: the sound goes on, and the source is asked again.
                    if (job_.trimSound && soundMs >= job_.frames->DurationMs()) return TaskResult::Done;
                    ++emptyPolls;
                    break;
                }
                emptyPolls = 0;
                if (const std::optional<TaskResult> ended = Write(frame)) return *ended;
            }
        }
    }

    bool GetFrame(VideoFrame& frame) {
        const VideoStageTimer timer(VideoStage::Pictures);
        // The source may wait and report, but the bar is the film's: it stands where the position put it.
        ForwardingTaskContext range(task_, fraction_, 0);
        return job_.frames->GetFrame(range, frame, job_.waitForFrames ? FrameSource::WaitWithoutLimit : FramePollMs);
    }

    /// Nothing while the film goes on.
    std::optional<TaskResult> Write(VideoFrame& frame) {
        const int32_t time = frame.timeMs;
        if (started_ && time <= previousMs_) {
            job_.framesOutOfOrder = true;
            return std::nullopt;
        }
        started_ = true;
        previousMs_ = time;
        FrameSink& sink = *job_.writer.sink;
        const VideoFrame* written = &frame;
        VideoFrame converted;
        if (frame.image.Format() != sink.Format().image.format) {
            // The sink's own picture: a frame of another size is refused by the conversion.
            converted.image = RasterImage(sink.Format().image);
            if (!converted.image.IsValid() || !ConvertImage(converted.image, frame.image)) {
                job_.frameNotWritten = true;
                return TaskResult::Failed;
            }
            converted.timeMs = frame.timeMs;
            converted.durationMs = frame.durationMs;
            written = &converted;
        }
        if (!sink.WriteFrame(*written)) {
            job_.frameNotWritten = true;
            job_.outOfMemory = sink.Status() == FrameStatus::OutOfMemory;
            return TaskResult::Failed;
        }
        // The record goes back to the source for the next frame: its pixels stay to be drawn over, its time does not.
        frame.timeMs = 0;
        if (GetTickCount() - lastProgress_ >= ProgressIntervalMs) {
            lastProgress_ = GetTickCount();
            ShowPosition(time, total_);
        }
        if (job_.limitMs > 0 && time >= job_.limitMs) return TaskResult::Done;
        return std::nullopt;
    }

    /// False when the writer refused the sound or the task was cancelled.
    bool MoveSound(int64_t frames) {
        SoundWriter& writer = *job_.writer.sound;
        soundTotal_ += frames;
        while (frames > 0) {
            if (task_.IsCancelled()) return false;
            const int block = static_cast<int>(std::min<int64_t>(frames, MaxBlockFrames));
            const VideoStageTimer timer(VideoStage::Sound);
            job_.audio->Read(samples_.data(), block);
            // Sound that is still being rendered as it is read can fail on the way.
            if (!job_.audio->IsGood()) return false;
            writer.Write(samples_.data(), block);
            if (writer.HasFailed()) return false;
            frames -= block;
        }
        return true;
    }

    TaskResult CompleteSound() {
        if (!hasSound_) return TaskResult::Done;
        const int64_t wanted = MsToFrames(previousMs_, rate_);
        DWORD waited = 0;
        for (;;) {
            if (task_.IsCancelled()) return TaskResult::Cancelled;
            if (job_.trimSound && soundTotal_ >= wanted) return TaskResult::Done;
            const int64_t left = job_.audio->FramesLeft();
            if (left <= 0) {
                // A stream that still grows is given a little time to deliver the rest.
                if (!job_.audio->IsLengthUnknown() || waited >= GrowthWaitMs) return TaskResult::Done;
                if (task_.Sleep(GrowthPollMs) == WaitResult::Cancelled) return TaskResult::Cancelled;
                waited += GrowthPollMs;
                continue;
            }
            const int64_t n = std::min<int64_t>(left, MaxBlockFrames);
            if (!MoveSound(n)) return task_.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
        }
    }

    void ShowPosition(int32_t ms, int32_t total) {
        task_.SetStatusText(VideoPositionText(ms), 1);
        if (total == 0) return;
        fraction_ = std::min(double(ms) / total, 1.0);
        task_.SetProgress(fraction_);
    }

    TaskContext& task_;
    VideoConversionJob& job_;
    std::vector<float> samples_;
    int32_t total_ = 0;
    /// Of the bar, as the position last set it.
    double fraction_ = 0;
    int32_t rate_ = DefaultSampleRate;
    int channels_ = 1;
    bool hasSound_ = false;
    int64_t soundTotal_ = 0;
    bool started_ = false;
    int32_t previousMs_ = 0;
    DWORD lastProgress_ = 0;
};

}  // namespace

WideString VideoPositionText(int32_t ms) {
    ms = std::max(ms, 0);
    return Format(L"%s %.2d:%.2d:%.2d.%.3d", L"Videopositie: ", ms / 3'600'000, ms % 3'600'000 / 60'000,
                  ms % 60'000 / 1000, ms % 1000);
}

TaskResult RunVideoConversion(TaskContext& task, VideoConversionJob& job) {
    const TaskResult result = Conversion(task, job).Run();
    // Dropping an unfinished writer leaves nothing of the film.
    job.audio = GetSilentStream();
    job.writer = VideoWriter();
    job.frames = FrameSourceRef();
    task.SetStatusText(L"", 1);
    ReportVideoStages();
    return result;
}

}  // namespace vesk
