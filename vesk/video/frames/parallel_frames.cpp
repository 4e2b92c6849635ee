#include "vesk/video/parallel_frames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <mutex>

#include "vesk/core/worker_thread.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_operations.h"
#include "vesk/video/video_stages.h"

namespace vesk {
namespace {

/// What the frames drawn ahead may take in all, beside the chains' own pictures.
constexpr uint64_t FrameMemoryBudget = 192ull << 20;

int ProcessorsOfTheProcess() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<uint64_t>(process));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(std::max<DWORD>(info.dwNumberOfProcessors, 1));
}

}  // namespace

/// One thread, its chain and the frames it has drawn.
struct ParallelFrameSource::Lane {
    explicit Lane(FrameSourceRef source) : chain(std::move(source)) {}

    FrameSourceRef chain;
    std::mutex mutex;
    /// Drawn and not yet handed out, in order.
    std::deque<VideoFrame> ready;
    /// Records handed back, whose pixels the next frames are drawn over, or converted into.
    std::vector<VideoFrame> spare;
    /// What the chain draws into when the frames are handed out in another format.
    VideoFrame drawing;
    /// No frames come after those ready; with a status other than Working because the chain failed.
    bool ended = false;
    FrameStatus endStatus = FrameStatus::Working;
    UniqueKernelHandle drawn = MakeEvent(EventReset::Automatic);
    UniqueKernelHandle taken = MakeEvent(EventReset::Automatic);
    /// Last, so that it stops before what it uses goes.
    std::unique_ptr<WorkerThread> thread;
};

ParallelFrameSource::ParallelFrameSource(std::vector<FrameSourceRef> chains, const std::vector<int32_t>& startFrames) {
    if (chains.empty()) {
        SetFailed(FrameStatus::Failed);
        return;
    }
    format_ = chains.front()->Format();
    drawnFormat_ = format_.image.format;
    durationMs_ = chains.front()->DurationMs();
    starts_.push_back(0);
    for (const int32_t frame : startFrames) {
        if (frame - starts_.back() >= FramesAhead) starts_.push_back(frame);
    }
    for (FrameSourceRef& chain : chains) {
        if (chain->IsFailed()) {
            SetFailed(chain->Status());
            return;
        }
        lanes_.push_back(std::make_unique<Lane>(std::move(chain)));
    }
    if (format_.frameRate <= 0) SetFailed(FrameStatus::Failed);
}

ParallelFrameSource::~ParallelFrameSource() {
    for (const auto& lane : lanes_) {
        if (lane->thread) lane->thread->RequestStop();
    }
    for (const auto& lane : lanes_) lane->thread.reset();
}

int32_t ParallelFrameSource::MiddleOf(int32_t index) const {
    return static_cast<int32_t>(std::lround((index + 0.5) * 1000 / format_.frameRate));
}

size_t ParallelFrameSource::StretchOf(int32_t index) const {
    return static_cast<size_t>(std::ranges::upper_bound(starts_, index) - starts_.begin()) - 1;
}

bool ParallelFrameSource::SeekToTime(int32_t ms) {
    if (started_ || IsFailed()) return false;
    const auto first = static_cast<int32_t>(std::max(ms, 0) * format_.frameRate * 0.001);
    std::erase_if(starts_, [&](int32_t start) { return start <= first; });
    starts_.insert(starts_.begin(), first);
    next_ = first;
    return true;
}

bool ParallelFrameSource::DeliverIn(PixelFormat format, bool opaque) {
    if (started_ || IsFailed()) return false;
    ImageInfo info(format, format_.image.width, format_.image.height);
    if (!info.IsComplete()) return false;
    info.CopyResolutionAndAspect(format_.image);
    format_.image = info;
    opaque_ = opaque;
    return true;
}

bool ParallelFrameSource::Convert(const VideoFrame& drawn, VideoFrame& record) const {
    const VideoStageTimer timer(VideoStage::Planes);
    const ImageInfo& info = format_.image;
    if (!record.image.IsValid() || record.image.Format() != info.format || !record.image.Info().SameSize(info)) {
        if (!record.image.Create(info)) return false;
    }
    record.timeMs = drawn.timeMs;
    record.durationMs = drawn.durationMs;
    return ConvertImage(record.image, drawn.image);
}

bool ParallelFrameSource::Start() {
    started_ = true;
    for (size_t index = 0; index < lanes_.size(); ++index) {
        Lane& lane = *lanes_[index];
        lane.thread = std::make_unique<WorkerThread>(
            "film", [this, &lane, index](TaskContext& task) { Draw(lane, index, task); });
        if (!lane.thread->Start()) return false;
    }
    return true;
}

void ParallelFrameSource::Draw(Lane& lane, size_t laneIndex, TaskContext& task) {
    const auto finish = [&](FrameStatus status) {
        {
            const std::scoped_lock lock(lane.mutex);
            lane.ended = true;
            lane.endStatus = status;
        }
        SetEvent(lane.drawn.get());
    };
    for (size_t stretch = laneIndex; stretch < starts_.size(); stretch += lanes_.size()) {
        const int32_t end = stretch + 1 < starts_.size() ? starts_[stretch + 1] : INT32_MAX;
        if (!lane.chain->SeekToTime(MiddleOf(starts_[stretch]))) return finish(FrameStatus::Failed);
        for (int32_t index = starts_[stretch]; index < end; ++index) {
            VideoFrame record;
            for (;;) {
                {
                    const std::scoped_lock lock(lane.mutex);
                    if (lane.ready.size() < size_t(FramesAhead)) {
                        if (!lane.spare.empty()) {
                            record = std::move(lane.spare.back());
                            lane.spare.pop_back();
                        }
                        break;
                    }
                }
                if (task.WaitForHandle(lane.taken.get()) != WaitResult::Done) return;
            }
            const bool converting = format_.image.format != drawnFormat_;
            VideoFrame& drawn = converting ? lane.drawing : record;
            if (!lane.chain->GetFrame(task, drawn, WaitWithoutLimit)) {
                if (task.IsCancelled()) return;
                // A chain that simply has no more frames ends the film.
                return finish(lane.chain->IsFailed() ? lane.chain->Status() : FrameStatus::Working);
            }
            if (opaque_ && FlattenAlpha(drawn.image) != TaskResult::Done) return finish(FrameStatus::Failed);
            if (converting && !Convert(drawn, record)) return finish(FrameStatus::ConversionFailed);
            {
                const std::scoped_lock lock(lane.mutex);
                lane.ready.push_back(std::move(record));
            }
            SetEvent(lane.drawn.get());
        }
    }
    finish(FrameStatus::Working);
}

bool ParallelFrameSource::GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) {
    if (IsFailed() || task.IsCancelled()) return false;
    if (!started_ && !Start()) {
        SetFailed(FrameStatus::Failed);
        return false;
    }
    Lane& lane = *lanes_[StretchOf(next_) % lanes_.size()];
    bool timedOut = false;
    for (;;) {
        {
            const std::scoped_lock lock(lane.mutex);
            if (!lane.ready.empty()) {
                std::swap(frame, lane.ready.front());
                lane.spare.push_back(std::move(lane.ready.front()));
                lane.ready.pop_front();
                break;
            }
            if (lane.ended) {
                if (lane.endStatus != FrameStatus::Working) SetFailed(lane.endStatus);
                return false;
            }
        }
        // A frame not drawn in time is handed out by a later call.
        if (timedOut) return false;
        const WaitResult waited = task.WaitForHandle(lane.drawn.get(), waitMs < 0 ? INFINITE : DWORD(waitMs));
        if (waited == WaitResult::Cancelled) return false;
        timedOut = waited == WaitResult::TimedOut;
    }
    SetEvent(lane.taken.get());
    ++next_;
    return true;
}

int FrameDrawingThreads(uint64_t frameBytes) {
    const uint64_t perThread = std::max<uint64_t>(frameBytes, 1) * (ParallelFrameSource::FramesAhead + 2);
    const auto affordable = static_cast<int>(std::min<uint64_t>(FrameMemoryBudget / perThread, 64));
    return std::max(std::min(ProcessorsOfTheProcess() - 1, affordable), 1);
}

}  // namespace vesk
