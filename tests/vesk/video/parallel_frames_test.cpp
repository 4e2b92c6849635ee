/*
 * Checks that a source drawing stretches of a film on several threads hands out the same frames,
 * in the same order, as one thread would. Each thread gets a chain of its own, a complete fake
 * source, and the list of start indexes says where a stretch may begin. The fakes put the frame
 * index into pixels and times, so a lost, repeated or wrongly started frame shows in the result.
 * Further tests cover failure, cancelling, time limits, seeking, the thread count and conversion
 * to another pixel format.
 */
#include "vesk/video/parallel_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/unique_handle.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_operations.h"

namespace vesk {
namespace {

constexpr double Rate = 30;

/// Frames of one pixel whose blue value is the frame's index, as long as the source plays on from a frame whose index
/// is a multiple of 5: the others count on from the frame before, as a source that draws only what changes would, so
/// that one seeked to directly shows wrong. It fails at `failAt`.
class CountingFrames final : public FrameSource {
public:
    // Duration and frame times round alike, so exactly the given number of frames comes out: 83
    // frames last 2767 ms, frame 82 is at 2733, and frame 83 would be at 2767, which ends the
    // film.
    CountingFrames(int32_t frames, int32_t failAt = -1)
        : FrameSource(VideoFormat{}, static_cast<int32_t>(std::lround(frames * 1000 / Rate))), failAt_(failAt) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 1, 1);
        format_.frameRate = Rate;
    }

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t) override {
        if (IsFailed() || task.IsCancelled()) return false;
        // Tested before drawing, so the failing index yields no frame; a chain that never reaches
        // it does not fail.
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
        // Rounds down, so the time must lie within the wanted frame: 333 ms, the rounded time of
        // frame 10, gives 9.99 and index 9, while 343 ms gives 10.29 and index 10.
        index_ = static_cast<int32_t>(ms * Rate / 1000);
        // Above the highest index the pixel tests play, 82, so a stretch begun off a multiple of 5
        // stands out: after a seek to frame 7 the next pixel is 201 instead of 7.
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
    // For 83 frames the starts are 0, 5 and so on to 80, which leaves a last stretch of three
    // frames.
    for (int32_t index = 0; index < frames; index += 5) starts.push_back(index);
    ParallelFrameSource source(std::move(chains), starts);
    PlainTaskContext task;
    std::vector<int> shown;
    VideoFrame frame;
    // With no time limit, false means the end or a failure, and IsFailed tells which.
    while (source.GetFrame(task, frame, FrameSource::WaitWithoutLimit)) {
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
        // Every chain carries the same failing index, yet frames 0 to 49 must all come out before
        // the failure shows, however the stretches are shared out.
        const auto [shown, failed] = Play(threads, 83, 50);
        EXPECT_EQ(shown.size(), 50u) << threads << " threads";
        EXPECT_TRUE(failed);
    }
    std::vector<FrameSourceRef> chains{FrameSourceRef(new CountingFrames(20, 0)),
                                       FrameSourceRef(new CountingFrames(20))};
    ParallelFrameSource source(std::move(chains), {0, 10});
    PlainTaskContext task;
    VideoFrame frame;
    EXPECT_FALSE(source.GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(source.Status(), FrameStatus::OutOfMemory);
}

TEST(ParallelFrames, ACancelEndsTheWaitAndTheThreadsStopWithTheSource) {
    std::vector<FrameSourceRef> chains;
    // Long enough that no chain runs out during the test, while 1,000,000 * 1000 in the
    // constructor still fits 32 bits.
    for (int thread = 0; thread < 3; ++thread) chains.emplace_back(new CountingFrames(1'000'000));
    auto source = std::make_unique<ParallelFrameSource>(std::move(chains), std::vector<int32_t>{0, 8, 16, 24});
    RecordingTask task;
    VideoFrame frame;
    ASSERT_TRUE(source->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    task.cancelled = true;
    EXPECT_FALSE(source->GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    // A cancel returns false as a failure does, but must not be recorded as one.
    EXPECT_FALSE(source->IsFailed());
    source.reset();  // Each thread is waiting for room for its ninth frame, or drawing: this must not hang.
}

/// One frame, drawn only once the gate opens.
class GatedFrame final : public FrameSource {
public:
    explicit GatedFrame(HANDLE gate) : FrameSource(VideoFormat{}, 1000), gate_(gate) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 1, 1);
    }
    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        // Ignores the time limit it is given, so a timed call can only return early if the
        // parallel source does the waiting itself. After the one frame, false ends the film.
        if (drawn_ || WaitForSingleObject(gate_, INFINITE) != WAIT_OBJECT_0) return false;
        drawn_ = true;
        frame.timeMs = 0;
        return frame.image.Create(format_.image);
    }
    bool SeekToTime(int32_t) override { return true; }

private:
    HANDLE gate_;
    bool drawn_ = false;
};

TEST(ParallelFrames, AFrameNotDrawnInTimeComesWithALaterCall) {
    // Manual reset and closed at first. Declared before the source, so the handle outlives the
    // thread that waits on it.
    const UniqueKernelHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ParallelFrameSource source({FrameSourceRef(new GatedFrame(gate.get()))}, {0});
    PlainTaskContext task;
    VideoFrame frame;
    EXPECT_FALSE(source.GetFrame(task, frame, 20));
    EXPECT_FALSE(source.IsFailed());
    SetEvent(gate.get());
    ASSERT_TRUE(source.GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(frame.timeMs, 0);
    EXPECT_FALSE(source.GetFrame(task, frame, FrameSource::WaitWithoutLimit));
}

TEST(ParallelFrames, SeekOnlyBeforeTheFirstFrame) {
    std::vector<FrameSourceRef> chains{FrameSourceRef(new CountingFrames(40)), FrameSourceRef(new CountingFrames(40))};
    ParallelFrameSource source(std::move(chains), {0, 10, 20, 30});
    // 566 + 10 = 576 ms falls inside frame 17 (567 to 600 ms) and between the starts 10 and 20, so
    // the seek must reach a frame that begins no stretch.
    ASSERT_TRUE(source.SeekToTime(17 * 1000 / 30 + 10));
    PlainTaskContext task;
    VideoFrame frame;
    ASSERT_TRUE(source.GetFrame(task, frame, FrameSource::WaitWithoutLimit));
    EXPECT_EQ(frame.timeMs, std::lround(17 * 1000 / Rate));
    EXPECT_FALSE(source.SeekToTime(0));
    int rest = 0;
    while (source.GetFrame(task, frame, FrameSource::WaitWithoutLimit)) ++rest;
    // The refused seek changes nothing: frames 18 to 39 follow.
    EXPECT_EQ(rest, 22);
}

TEST(ParallelFrames, ThreadsAreAtLeastOneAndKeepTheFramesAheadWithinMemory) {
    EXPECT_GE(FrameDrawingThreads(1280 * 720 * 4), 1);
    // Even a frame of 1 TiB gets one thread rather than none.
    EXPECT_EQ(FrameDrawingThreads(uint64_t{1} << 40), 1);
    EXPECT_LE(FrameDrawingThreads(7680 * 4320 * 4), 1);
}

/// Frames of 4 x 2 pixels, part of them half transparent, whose colours follow the frame's index.
class ColouredFrames final : public FrameSource {
public:
    explicit ColouredFrames(int32_t frames)
        : FrameSource(VideoFormat{}, static_cast<int32_t>(std::lround(frames * 1000 / Rate))) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 4, 2);
        format_.frameRate = Rate;
    }

    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        frame.timeMs = static_cast<int32_t>(std::lround(index_ * 1000 / Rate));
        frame.durationMs = 33;
        if (frame.timeMs >= durationMs_ || !frame.image.Create(format_.image)) return false;
        Paint(index_++, frame.image);
        return true;
    }
    bool SeekToTime(int32_t ms) override {
        index_ = static_cast<int32_t>(ms * Rate / 1000);
        return true;
    }

    // Static, so that a test can paint the same frame itself as its reference. Each frame depends
    // on its index alone, so a stretch may start anywhere. Blue wraps at 256: index 39 and column
    // 3 give 393, stored as 137.
    static void Paint(int index, RasterImage& image) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                uint8_t* pixel = image.Row(y) + x * 4;
                pixel[0] = static_cast<uint8_t>(index * 7 + x * 40);
                pixel[1] = static_cast<uint8_t>(index * 3 + y * 90);
                pixel[2] = static_cast<uint8_t>(255 - index);
                pixel[3] = x == 1 ? 128 : 255;
            }
        }
    }

private:
    int32_t index_ = 0;
};

/// Every sample of every plane, row by row.
std::vector<uint8_t> Samples(const RasterImage& image) {
    std::vector<uint8_t> samples;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const ConstPlane plane = image.GetPlane(id);
        // Takes only the plane's width from each row, so padding at the row ends cannot make equal
        // images differ. A 4 x 2 image in Yuv420 gives 8 + 2 + 2 = 12 samples.
        for (int y = 0; y < plane.height; ++y) samples.insert(samples.end(), plane.Row(y), plane.Row(y) + plane.width);
    }
    return samples;
}

TEST(ParallelFrames, FramesDeliveredInAnotherFormatAreWhatConvertingEachDrawnFrameGives) {
    for (const bool opaque : {false, true}) {
        std::vector<FrameSourceRef> chains;
        for (int thread = 0; thread < 3; ++thread) chains.emplace_back(new ColouredFrames(40));
        ParallelFrameSource source(std::move(chains), {0, 8, 16, 24, 32});
        ASSERT_TRUE(source.DeliverIn(PixelFormat::Yuv420, opaque));
        EXPECT_EQ(source.Format().image.format, PixelFormat::Yuv420);
        EXPECT_TRUE(source.Format().image.SameSize(ImageInfo(PixelFormat::Bgra32, 4, 2)));
        PlainTaskContext task;
        VideoFrame frame;
        int index = 0;
        for (; source.GetFrame(task, frame, FrameSource::WaitWithoutLimit); ++index) {
            RasterImage drawn(ImageInfo(PixelFormat::Bgra32, 4, 2));
            ColouredFrames::Paint(index, drawn);
            // Flattening comes before converting, since Yuv420 has no alpha plane left to flatten
            // with.
            if (opaque) {
                ASSERT_EQ(FlattenAlpha(drawn), TaskResult::Done);
            }
            RasterImage expected(source.Format().image);
            ASSERT_TRUE(ConvertImage(expected, drawn));
            ASSERT_EQ(frame.image.Format(), PixelFormat::Yuv420);
            EXPECT_EQ(frame.timeMs, std::lround(index * 1000 / Rate));
            EXPECT_EQ(frame.durationMs, 33);
            EXPECT_EQ(Samples(frame.image), Samples(expected)) << "frame " << index << (opaque ? ", flattened" : "");
        }
        EXPECT_EQ(index, 40);
        EXPECT_FALSE(source.IsFailed());
        EXPECT_FALSE(source.DeliverIn(PixelFormat::Bgr24, opaque)) << "only before the first frame";
    }
}

}  // namespace
}  // namespace vesk
