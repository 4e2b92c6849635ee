#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/transcription_analyzer.h"
#include "vesk/core/worker_thread.h"

// The spectral peaks of a recording with their precise frequencies, frame by frame on a worker thread, for drawing
// while the transcription runs.

namespace vesk {

/// At most this many peaks are kept of a frame, the lowest.
inline constexpr size_t MostPeaksPerFrame = 100;

struct PeakTransforms;

/// Frames lie a quarter of half a transform apart. A frame keeps in `levels` the magnitude (0 to 65,535) of every bin,
/// in `indices` its peak bins, rising, with -1 for a peak dropped beside a stronger one, and in `frequencies` the
/// frequency in Hz of each peak.
class PeakAnalysis {
public:
    PeakAnalysis();
    PeakAnalysis(const PeakAnalysis&) = delete;
    PeakAnalysis& operator=(const PeakAnalysis&) = delete;
    ~PeakAnalysis();

    /// Takes a recording and makes room for its frames; only while stopped. False when the frames do not fit.
    [[nodiscard]] bool SetStream(const SoundStreamRef& stream);
    /// Runs on the worker thread, below normal priority.
    bool Start();
    void Stop();
    /// The analysis itself, on the calling thread.
    void Run(TaskContext& task);
    /// Frees the frames and forgets the stream.
    void Reset();

    const SoundStreamRef& Stream() const { return stream_; }
    int SampleRate() const { return sampleRate_; }
    uint32_t Length() const { return length_; }
    uint32_t BinCount() const { return binCount_; }
    uint32_t FrameCount() const { return static_cast<uint32_t>(frames_.size()); }
    /// Every frame below this one is complete and no longer written.
    uint32_t CurrentFrame() const { return currentFrame_; }
    int Progress() const { return progress_; }
    bool IsFinished() const { return finished_; }
    /// Only for a frame below CurrentFrame, or any once the run has finished.
    const FrameNotes& Frame(uint32_t frame) const { return frames_[frame]; }

private:
    void AnalyseFrame(FrameNotes& notes, PeakTransforms& transforms, std::span<const float> earlier,
                      std::span<const float> now, uint32_t step) const;

    SoundStreamRef stream_;
    int sampleRate_ = DefaultSampleRate;
    uint32_t startOffset_ = 0;
    uint32_t length_ = 0;
    uint32_t binCount_ = 0;
    int order_ = 5;
    std::vector<FrameNotes> frames_;
    std::atomic<uint32_t> currentFrame_ = 0;
    std::atomic<int> progress_ = 0;
    std::atomic<bool> finished_ = false;
    WorkerThread thread_;
};

}  // namespace vesk
