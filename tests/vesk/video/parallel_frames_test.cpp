#include "vesk/video/parallel_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/fixtures/vesk/core/recording_task.h"

namespace vesk {
namespace {

constexpr double Rate = 30;

/// Frames of one pixel whose blue value is the frame's index, as long as the source plays on from a frame whose index
/// is a multiple of 5: the others count on from the frame before, as a source that draws only what changes would, so
/// that one seeked to directly shows wrong. It fails at `failAt`.
class CountingFrames final : public FrameSource {
public:
    CountingFrames(int32_t frames, int32_t failAt = -1)
        : FrameSource(VideoFormat{}, static_cast<int32_t>(std::lround(frames * 1000 / Rate))), failAt_(failAt) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 1, 1);
        format_.frameRate = Rate;
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame) override {
        if (IsFailed() || task.IsCancelled()) return false;
        if (index_ == failAt_) {
            SetFailed(FrameStatus::OutOfMemory);
            return false;
        }
        frame.timeMs = static_cast<int32_t>(std::lround(index_ * 1000 / Rate));
        if (frame.timeMs >= durationMs_ || !frame.image.Create(ImageInfo(PixelFormat::Bgra32, 1, 1))) return false;
        shown_ = index_ % 5 == 0 ? index_ : shown_ + 1;
        frame.image.Row(0)[0] = static_cast<uint8_t>(shown_);
        ++index_;
        return true;
    }
    bool SeekToTime(int32_t ms) override {
        index_ = static_cast<int32_t>(ms * Rate / 1000);
        shown_ = 200;
        return true;
    }

private:
    int32_t index_ = 0;
    int shown_ = 0;
    int32_t failAt_;
};

/// The blue values of every frame, in order, and whether the source failed.
std::pair<std::vector<int>, bool> Play(int threads, int32_t frames, int32_t failAt = -1) {
    std::vector<FrameSourceRef> chains;
    for (int thread = 0; thread < threads; ++thread) chains.emplace_back(new CountingFrames(frames, failAt));
    // Every fifth frame is drawn afresh.
    std::vector<int32_t> starts;
    for (int32_t index = 0; index < frames; index += 5) starts.push_back(index);
    ParallelFrameSource source(std::move(chains), starts);
    PlainTaskContext task;
    std::vector<int> shown;
    VideoFrame frame;
    while (source.GetFrame(task, frame)) {
        EXPECT_EQ(frame.timeMs, std::lround(shown.size() * 1000 / Rate));
        shown.push_back(frame.image.Row(0)[0]);
    }
    return {shown, source.IsFailed()};
}

TEST(ParallelFrames, HandOutTheFramesOfOneThreadInOrderWithAnyNumberOfThreads) {
    std::vector<int> expected;
    for (int index = 0; index < 83; ++index) expected.push_back(index);
    for (const int threads : {1, 2, 3, 7}) {
        const auto [shown, failed] = Play(threads, 83);
        EXPECT_EQ(shown, expected) << threads << " threads";
        EXPECT_FALSE(failed);
    }
}

TEST(ParallelFrames, AChainThatFailsEndsTheFilmWhereItFailedWithItsStatus) {
    // Frame 50 lies in the second, third or fourth thread's stretch.
    for (const int threads : {1, 2, 3, 4}) {
        const auto [shown, failed] = Play(threads, 83, 50);
        EXPECT_EQ(shown.size(), 50u) << threads << " threads";
        EXPECT_TRUE(failed);
    }
    std::vector<FrameSourceRef> chains{FrameSourceRef(new CountingFrames(20, 0)),
                                       FrameSourceRef(new CountingFrames(20))};
    ParallelFrameSource source(std::move(chains), {0, 10});
    PlainTaskContext task;
    VideoFrame frame;
    EXPECT_FALSE(source.GetFrame(task, frame));
    EXPECT_EQ(source.Status(), FrameStatus::OutOfMemory);
}

TEST(ParallelFrames, ACancelEndsTheWaitAndTheThreadsStopWithTheSource) {
    std::vector<FrameSourceRef> chains;
    for (int thread = 0; thread < 3; ++thread) chains.emplace_back(new CountingFrames(1'000'000));
    auto source = std::make_unique<ParallelFrameSource>(std::move(chains), std::vector<int32_t>{0, 8, 16, 24});
    RecordingTask task;
    VideoFrame frame;
    ASSERT_TRUE(source->GetFrame(task, frame));
    task.cancelled = true;
    EXPECT_FALSE(source->GetFrame(task, frame));
    EXPECT_FALSE(source->IsFailed());
    source.reset();  // Each thread is waiting for room for its ninth frame, or drawing: this must not hang.
}

TEST(ParallelFrames, SeekOnlyBeforeTheFirstFrame) {
    std::vector<FrameSourceRef> chains{FrameSourceRef(new CountingFrames(40)), FrameSourceRef(new CountingFrames(40))};
    ParallelFrameSource source(std::move(chains), {0, 10, 20, 30});
    ASSERT_TRUE(source.SeekToTime(17 * 1000 / 30 + 10));
    PlainTaskContext task;
    VideoFrame frame;
    ASSERT_TRUE(source.GetFrame(task, frame));
    EXPECT_EQ(frame.timeMs, std::lround(17 * 1000 / Rate));
    EXPECT_FALSE(source.SeekToTime(0));
    int rest = 0;
    while (source.GetFrame(task, frame)) ++rest;
    EXPECT_EQ(rest, 22);
}

TEST(ParallelFrames, ThreadsAreAtLeastOneAndKeepTheFramesAheadWithinMemory) {
    EXPECT_GE(FrameDrawingThreads(1280 * 720 * 4), 1);
    EXPECT_EQ(FrameDrawingThreads(uint64_t{1} << 40), 1);
    EXPECT_LE(FrameDrawingThreads(7680 * 4320 * 4), 1);
}

}  // namespace
}  // namespace vesk
