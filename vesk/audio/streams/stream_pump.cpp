#include "vesk/audio/stream_pump.h"

#include <algorithm>
#include <new>
#include <vector>

#include "vesk/audio/cross_fade.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr int BlocksPerRound = 10;
constexpr int StepsPerCancelCheck = 16;

SoundStreamRef PrepareStream(const AudioProcessingJob& job) {
    SoundStreamRef stream = job.input;
    ConvertSoundFormat(stream, job.writer->SampleRate(), job.writer->Channels());
    stream = LimiterTransform().Apply(stream);
    if (!job.fade) return stream;
    // 100 ms, but never more than a tenth of what is moved, except at a rate so low that a tenth of a second is a
    // frame.
    const int32_t tenthOfASecond = stream->SampleRate() / 10;
    const int64_t fadeFrames = tenthOfASecond <= 1 ? 1 : std::min<int64_t>(tenthOfASecond, stream->FramesLeft() / 10);
    return CrossFadeTransform(ClampFrames(fadeFrames), job.other).Apply(stream);
}

/// Room for a round of blocks; for one block when there is no room for more, and none when there is not even that.
std::vector<float> NewWorkBuffer(size_t blockSamples) {
    std::vector<float> buffer;
    if (ResizeGuarded(buffer, uint64_t{blockSamples} * BlocksPerRound)) return buffer;
    if (!ResizeGuarded(buffer, blockSamples)) ReportAllocationFailure();
    return buffer;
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
    const size_t blockSamples = stream->SampleCount(MaxBlockFrames);
    std::vector<float> buffer = NewWorkBuffer(blockSamples);
    if (buffer.empty()) return TaskResult::Failed;
    const auto blocksPerRound = static_cast<int>(buffer.size() / blockSamples);

    // Asking whether to stop pumps the progress window's messages, so it is asked only every so many steps.
    int steps = 0;
    // Each round adds the share of a full round; the last one, often shorter, would carry the bar past the end.
    const double progressStep = static_cast<double>(blocksPerRound) * MaxBlockFrames / static_cast<double>(total);
    double progress = 0;
    const auto isCancelledAtStep = [&] { return steps++ % StepsPerCancelCheck == 0 && task.IsCancelled(); };
    for (int64_t moved = 0; moved < total;) {
        if (isCancelledAtStep()) return TaskResult::Cancelled;
        // Whole runs of blocks are read, and then written, so that decoders and encoders each work on long stretches.
        std::vector<int> round;
        for (int64_t left = total - moved; std::ssize(round) < blocksPerRound && left > 0; left -= round.back()) {
            round.push_back(static_cast<int>(std::min<int64_t>(left, MaxBlockFrames)));
            stream->Read(&buffer[blockSamples * (round.size() - 1)], round.back());
            if (!stream->IsGood()) return TaskResult::Failed;
            if (isCancelledAtStep()) return TaskResult::Cancelled;
        }
        for (size_t block = 0; block < round.size(); ++block) {
            writer.Write(&buffer[blockSamples * block], round[block]);
            if (writer.HasFailed()) return TaskResult::Failed;
            if (isCancelledAtStep()) return TaskResult::Cancelled;
            moved += round[block];
        }
        progress += progressStep;
        task.SetProgress(std::min(progress, 1.0));
    }
    return writer.Finish() ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
