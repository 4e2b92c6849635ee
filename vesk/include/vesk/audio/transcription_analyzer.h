#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vesk/audio/neural_network.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/core/components.h"
#include "vesk/core/task_context.h"
#include "vesk/core/worker_thread.h"

// Which of the 88 piano keys sound in each short frame of a recording: magnitude spectra of overlapping frames, run
// through the transcription network 50 frames at a time, on a worker thread.

namespace vesk {

/// The optional component whose folder holds the model file, named after it with ".sdf".
inline constexpr const wchar_t* TranscriptionComponentId = SharedZipComponentId;
inline constexpr uint32_t MaxTranscriptionSamples = 35'000'000;
inline constexpr double DefaultTranscriptionThreshold = 0.47;

/// The notes of one frame: `indices` lowest first, each with its frequency in `frequencies`; `levels` is indexed by
/// what the indices count (keys here, bins in a peak analysis) and holds the level of each.
struct FrameNotes {
    std::vector<int16_t> indices;  // 0 is A0, 87 is C8.
    std::vector<float> frequencies;
    std::vector<float> levels;
};

/// Of piano key index 0..87 (A0 is 0, A4 is 48), in single precision.
float KeyFrequency(int key);

/// Where an analysis stands. Every state after Running is final until the next Prepare.
enum class TranscriptionState : uint8_t {
    Idle,
    Prepared,
    Running,
    Done,
    /// 50 frames or fewer: nothing to run the network on.
    TooShort,
    /// No complete model file was found.
    NoModel,
    NoMemory,
    Stopped,
};

/// Finds, in the transcription component, a model file that holds every parameter, and loads it.
[[nodiscard]] bool LoadModel(NeuralNetwork& network);

class TranscriptionAnalyzer {
public:
    TranscriptionAnalyzer();
    TranscriptionAnalyzer(const TranscriptionAnalyzer&) = delete;
    TranscriptionAnalyzer& operator=(const TranscriptionAnalyzer&) = delete;
    ~TranscriptionAnalyzer();

    /// Takes a recording and fixes every size; only while the analysis is stopped.
    void Prepare(const SoundStreamRef& stream);
    /// Runs the analysis on the worker thread, below normal priority.
    bool Start();
    void Stop();
    /// The analysis itself, on the calling thread: what the worker runs.
    void Run(TaskContext& task);
    /// True when the detected keys changed: the step is at least a thousandth.
    bool SetThreshold(double value);
    /// Frees the results and goes back to an empty silent source.
    void Reset();

    int SampleRate() const { return sampleRate_; }
    uint32_t Length() const { return length_; }
    bool IsTruncated() const { return truncated_; }
    /// Half the window; frames lie a quarter of that apart.
    uint32_t HalfWindow() const { return halfWindow_; }
    uint32_t FrameCount() const { return frameCount_; }
    double Threshold() const;
    /// Frames below this have their results.
    uint32_t FramesReady() const { return framesReady_; }
    int PercentDone() const { return percentDone_; }
    TranscriptionState State() const { return state_; }
    /// True once a run has ended, whichever way: the window then hides its progress.
    bool IsFinished() const { return state_ > TranscriptionState::Running; }
    /// A copy, safe while the analysis runs.
    FrameNotes Frame(uint32_t frame) const;
    /// 0.0 for a frame that has not been analysed.
    double Probability(uint32_t frame, int key) const;
    /// The sample on which the window of a frame is centred.
    uint32_t FrameCentre(uint32_t frame) const;

    /// The network the analysis runs; null when it could not be built.
    NeuralNetwork* Network() { return network_.get(); }
    const NeuralNetwork* Network() const { return network_.get(); }

private:
    struct RunBuffers;

    bool AnalyseBlock(TaskContext& task, RunBuffers& buffers, uint32_t start);
    /// False when a stop came first; the frames stored until then stay.
    bool StoreBlock(TaskContext& task, uint32_t start, std::span<const double> logits);
    void ListKeys(uint32_t frame);
    void Finish(TranscriptionState state) { state_ = state; }

    SoundStreamRef source_;
    int sampleRate_ = DefaultSampleRate;
    uint32_t startOffset_ = 0;
    uint32_t length_ = 0;
    bool truncated_ = false;
    int exponent_ = 5;
    uint32_t halfWindow_ = 16;
    uint32_t frameCount_ = 0;
    uint32_t blockCount_ = 0;

    mutable std::mutex resultsMutex_;  // Guards the three below between the worker and the window.
    std::vector<FrameNotes> frames_;
    std::vector<double> probabilities_;  // Frame by frame, 88 keys each; empty when refused.
    double threshold_ = 0.5;

    std::unique_ptr<NeuralNetwork> network_;
    std::atomic<uint32_t> framesReady_ = 0;
    std::atomic<int> percentDone_ = 0;
    std::atomic<TranscriptionState> state_ = TranscriptionState::Idle;
    WorkerThread thread_;
};

}  // namespace vesk
