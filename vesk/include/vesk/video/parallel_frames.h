#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/video/frame_source.h"

namespace vesk {

/// The frames of a film drawn ahead on several threads, each with a chain of sources of its own, and handed out in
/// order. The film is cut into stretches, each beginning at a frame where a chain that seeks there draws what a
/// chain that played from the start would draw, and the threads take the stretches in turn. The chains are alike;
/// each is driven only by its thread, so what they share must be safe to use from several threads at once. They are
/// made, and released, on the thread that owns this source.
///
/// A chain that fails ends the film with its status once the film reaches it; a cancel of the task that waits for a
/// frame ends the wait at once, and the threads stop when the source goes.
class ParallelFrameSource final : public FrameSource {
public:
    /// How many frames each thread may have drawn that were not yet handed out; also the least length of a stretch.
    static constexpr int FramesAhead = 8;

    /// `startFrames` are the indices of the frames from which a chain draws as if it had played from the start,
    /// ascending; a stretch starts at one of them at least FramesAhead frames after the start of the one before.
    ParallelFrameSource(std::vector<FrameSourceRef> chains, const std::vector<int32_t>& startFrames);
    ~ParallelFrameSource() override;

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override;
    /// Only before the first frame: the film then begins with the frame that holds the time.
    bool SeekToTime(int32_t ms) override;
    /// Only before the first frame: each thread also converts the frames it drew into `format`, at their size, with
    /// their alpha first flattened when `opaque`, so that what a writer would otherwise convert one frame after the
    /// other is done beside the drawing. False when it is too late, or the frames cannot be had in that format.
    [[nodiscard]] bool DeliverIn(PixelFormat format, bool opaque);

private:
    struct Lane;

    bool Start();
    void Draw(Lane& lane, size_t laneIndex, TaskContext& task);
    /// The drawn frame in the format handed out, into the record's pixels where they fit.
    bool Convert(const VideoFrame& drawn, VideoFrame& record) const;
    /// The middle of the frame, which no rounding of a chain takes into another frame.
    int32_t MiddleOf(int32_t index) const;
    size_t StretchOf(int32_t index) const;

    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<int32_t> starts_;
    int32_t next_ = 0;
    bool started_ = false;
    /// The chains' own format until DeliverIn changes what is handed out.
    PixelFormat drawnFormat_ = PixelFormat::Bgra32;
    bool opaque_ = false;
};

/// How many threads should draw a film whose frames take that many bytes each: one for each processor that the
/// process may use, less one for the thread that takes the frames on; at least one, and no more than keep the frames
/// drawn ahead within a budget of memory.
int FrameDrawingThreads(uint64_t frameBytes);

}  // namespace vesk
