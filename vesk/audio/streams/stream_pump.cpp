#include "vesk/audio/stream_pump.h"

#include <algorithm>
#include <vector>

#include "vesk/audio/cross_fade.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

SoundStreamRef PrepareStream(const AudioProcessingJob& job) {
    SoundStreamRef stream = job.input;
    ConvertSoundFormat(stream, job.writer->SampleRate(), job.writer->Channels());
    stream = LimitPeaks(stream);
    if (!job.fade) return stream;
    const int64_t fadeFrames = std::min<int64_t>(std::max(stream->SampleRate() / 10, 1), stream->FramesLeft() / 10);
    return MakeCrossFade(stream, ClampFrames(fadeFrames), job.other);
}

}  // namespace

TaskResult RunAudioProcessingJob(TaskContext& task, const AudioProcessingJob& job) {
    task.SetStatusText(job.title, 0);
    task.SetStatusText(job.detail, 1);
    task.SetProgress(0);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    SoundWriter& writer = *job.writer;
    if (!job.input->IsGood() || writer.HasFailed()) return TaskResult::Failed;

    const SoundStreamRef stream = PrepareStream(job);
    const int64_t total = stream->FramesLeft();
    std::vector<float> block(stream->SampleCount(MaxBlockFrames));
    for (int64_t moved = 0; moved < total;) {
        const int frames = static_cast<int>(std::min<int64_t>(total - moved, MaxBlockFrames));
        stream->Read(block.data(), frames);
        if (!stream->IsGood()) return TaskResult::Failed;
        writer.Write(block.data(), frames);
        if (writer.HasFailed()) return TaskResult::Failed;
        moved += frames;
        task.SetProgress(static_cast<double>(moved) / static_cast<double>(total));
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    return writer.Finish() ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
