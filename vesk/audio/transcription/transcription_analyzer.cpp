#include "vesk/audio/transcription_analyzer.h"

#include <algorithm>
#include <cmath>

#include "forward_window_reader.h"
#include "vesk/audio/spectrum.h"
#include "vesk/core/components.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr uint32_t BlockFrames = NetworkFrames;
constexpr float DetectedLevel = 65535.0F;
/// The threshold slider moves in thousandths; a step computed in doubles may come out a hair below one.
constexpr double ThresholdStep = 0.001 - 1e-9;

}  // namespace

float KeyFrequency(int key) {
    const float exponent = (static_cast<float>(key) - 48.0F) * 0.083333336F;
    return std::pow(2.0F, exponent) * 440.0F;
}

bool LoadModel(NeuralNetwork& network) {
    const auto component = GetComponentPath(TranscriptionComponentId);
    if (!component) {
        return false;
    }
    PlainTaskContext task;
    const WideString path = JoinPath(GetFolderPart(*component), TranscriptionComponentId, L".sdf");
    // A model with parameters left out would light keys at random: all 88 for zero weights.
    return network.LoadFile(task, path) == TaskResult::Done && network.IsComplete();
}

struct TranscriptionAnalyzer::RunBuffers {
    RunBuffers(SoundStream& stream, int exponent, uint32_t halfWindow)
        : reader(stream, 2 * size_t{halfWindow}),
          fft(exponent),
          spectrum(2 * size_t{halfWindow}),
          window(MakeHannWindow(2 * size_t{halfWindow})),
          input(size_t{BlockFrames} * halfWindow, 0.0) {}

    ForwardWindowReader reader;
    Fft fft;
    ComplexBuffer spectrum;
    std::vector<double> window;
    std::vector<double> input;
    int64_t inputStart = -1;  // The frame in row 0 of the input, -1 for none.
    uint32_t hop = 0;
    uint32_t remainder = 0;
};

TranscriptionAnalyzer::TranscriptionAnalyzer()
    : source_(GetSilentStream()),
      network_(MakeTranscriptionNetwork()),
      thread_("tran", [this](TaskContext& task) { Run(task); }) {}

TranscriptionAnalyzer::~TranscriptionAnalyzer() {
    thread_.Stop();
}

void TranscriptionAnalyzer::Prepare(const SoundStreamRef& stream) {
    source_ = stream;
    startOffset_ = 0;
    const int32_t length = std::max(0, stream->GetLength());
    sampleRate_ = stream->SampleRate();
    truncated_ = static_cast<uint32_t>(length) > MaxTranscriptionSamples;
    length_ = std::min(static_cast<uint32_t>(length), MaxTranscriptionSamples);
    exponent_ = 5;
    while ((1 << exponent_) < sampleRate_ / 15 && exponent_ < 16) {
        ++exponent_;
    }
    halfWindow_ = (1U << exponent_) / 2;
    frameCount_ = std::max(1U, 4 * (length_ / halfWindow_));
    blockCount_ = (frameCount_ + BlockFrames - 1) / BlockFrames;
    framesReady_ = 0;
    percentDone_ = 0;

    const std::scoped_lock lock(resultsMutex_);
    frames_.clear();
    probabilities_.clear();
    probabilities_.shrink_to_fit();
    state_ = TranscriptionState::Prepared;
    try {
        frames_.resize(frameCount_);
        for (FrameNotes& notes : frames_) notes.levels.assign(TranscriptionKeys, 0.0F);
        // The probabilities are refused, and the analysis then does not run, when a table of one 32-bit entry per
        // frame would pass both this size and half of the free physical memory.
        constexpr uint64_t LargestUncheckedTable = 1'000'003;
        const uint64_t tableBytes = uint64_t{frameCount_} * 4;
        if (frameCount_ >= BlockFrames &&
            (tableBytes <= LargestUncheckedTable || tableBytes <= AvailablePhysicalMemory() / 2)) {
            probabilities_.assign(uint64_t{frameCount_} * TranscriptionKeys, 0.0);
        }
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        length_ = 0;
        frames_.clear();
        probabilities_.clear();
    }
}

bool TranscriptionAnalyzer::Start() {
    return thread_.Start(THREAD_PRIORITY_LOWEST);
}

void TranscriptionAnalyzer::Stop() {
    thread_.Stop();
}

void TranscriptionAnalyzer::Run(TaskContext& task) {
    if (frameCount_ <= BlockFrames) {
        return Finish(TranscriptionState::TooShort);
    }
    if (probabilities_.empty() || frames_.size() != frameCount_) {
        return Finish(TranscriptionState::NoMemory);
    }
    if (!network_ || !LoadModel(*network_)) {
        return Finish(TranscriptionState::NoModel);
    }
    state_ = TranscriptionState::Running;
    try {
        RunBuffers buffers(*source_, exponent_, halfWindow_);
        buffers.hop = length_ / frameCount_;
        buffers.remainder = length_ % frameCount_;
        startOffset_ = std::max(startOffset_, buffers.hop);
        for (uint32_t block = 0; block < blockCount_; ++block) {
            // The last block ends one frame short of the end, overlapping the block before it.
            const uint32_t start = block + 1 < blockCount_ ? block * BlockFrames : frameCount_ - BlockFrames - 1;
            if (!AnalyseBlock(task, buffers, start)) {
                return Finish(TranscriptionState::Stopped);
            }
        }
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return Finish(TranscriptionState::NoMemory);
    }
    percentDone_ = 100;
    framesReady_ = frameCount_;
    Finish(TranscriptionState::Done);
}

bool TranscriptionAnalyzer::AnalyseBlock(TaskContext& task, RunBuffers& buffers, uint32_t start) {
    const uint32_t n = halfWindow_;
    std::vector<double>& input = buffers.input;
    // Frames that the previous block already holds move up instead of being read again.
    uint32_t first = 0;
    if (buffers.inputStart >= 0 && start > buffers.inputStart && start < buffers.inputStart + BlockFrames) {
        const auto shift = static_cast<uint32_t>(start - buffers.inputStart);
        std::copy(input.begin() + size_t{shift} * n, input.end(), input.begin());
        first = BlockFrames - shift;
    }
    for (uint32_t row = first; row < BlockFrames; ++row) {
        if (task.IsCancelled()) {
            return false;
        }
        const uint64_t frame = start + row;
        const int64_t position =
            static_cast<int64_t>(frame * buffers.hop + frame * buffers.remainder / frameCount_ + startOffset_);
        const std::span<const float> samples = buffers.reader.At(position);
        for (size_t t = 0; t < samples.size(); ++t) {
            buffers.spectrum.real[t] = samples[t] * buffers.window[t];
            buffers.spectrum.imaginary[t] = 0.0;
        }
        buffers.fft.Forward(buffers.spectrum);
        const double scale = 2.0 * n;  // Undoes the transform's 1 / 2N: the magnitudes of the plain DFT.
        double* const out = input.data() + size_t{row} * n;
        for (uint32_t bin = 0; bin < n; ++bin) {
            if (task.IsCancelled()) {
                return false;
            }
            const double re = buffers.spectrum.real[bin];
            const double im = buffers.spectrum.imaginary[bin];
            out[bin] = std::sqrt(re * re + im * im) * scale;
        }
    }
    buffers.inputStart = start;
    // Spectra of another size than the network takes leave it on its previous input.
    if (network_->Run(task, input) != TaskResult::Done) {
        return false;
    }
    percentDone_ = static_cast<int>(static_cast<double>(start + BlockFrames) / frameCount_ * 100.0);
    // The views show the frames before the block being written: those of the earlier blocks are whole.
    framesReady_ = start;
    return StoreBlock(task, start, network_->Output());
}

bool TranscriptionAnalyzer::StoreBlock(TaskContext& task, uint32_t start, std::span<const double> logits) {
    const std::scoped_lock lock(resultsMutex_);
    for (uint32_t row = 0; row < BlockFrames; ++row) {
        const uint32_t frame = start + row;
        double* const probability = probabilities_.data() + size_t{frame} * TranscriptionKeys;
        for (int key = 0; key < TranscriptionKeys; ++key) {
            if (task.IsCancelled()) {
                return false;
            }
            const size_t at = size_t{row} * TranscriptionKeys + key;
            const double x = at < logits.size() ? logits[at] : 0.0;
            probability[key] = 1.0 / (1.0 + std::exp(-x));
        }
        ListKeys(frame);
    }
    return true;
}

/// Lists the keys of a frame afresh from its probabilities: a frame analysed twice keeps one list.
void TranscriptionAnalyzer::ListKeys(uint32_t frame) {
    FrameNotes& notes = frames_[frame];
    notes.indices.clear();
    notes.frequencies.clear();
    notes.levels.assign(TranscriptionKeys, 0.0F);
    const double* const probability = probabilities_.data() + size_t{frame} * TranscriptionKeys;
    for (int key = 0; key < TranscriptionKeys; ++key) {
        if (probability[key] >= threshold_) {
            notes.indices.push_back(static_cast<int16_t>(key));
            notes.frequencies.push_back(KeyFrequency(key));
            notes.levels[key] = DetectedLevel;
        }
    }
}

bool TranscriptionAnalyzer::SetThreshold(double value) {
    const std::scoped_lock lock(resultsMutex_);
    if (std::abs(value - threshold_) < ThresholdStep) {
        return false;
    }
    threshold_ = value;
    if (frameCount_ > BlockFrames && !probabilities_.empty()) {
        for (uint32_t frame = 0; frame < frames_.size(); ++frame) {
            ListKeys(frame);
        }
    }
    return true;
}

double TranscriptionAnalyzer::Threshold() const {
    const std::scoped_lock lock(resultsMutex_);
    return threshold_;
}

void TranscriptionAnalyzer::Reset() {
    const std::scoped_lock lock(resultsMutex_);
    frames_ = {};
    probabilities_ = {};
    frameCount_ = blockCount_ = 0;
    halfWindow_ = 0;
    exponent_ = 0;
    startOffset_ = length_ = 0;
    framesReady_ = 0;
    percentDone_ = 0;
    source_ = GetSilentStream();
    sampleRate_ = source_->SampleRate();
    state_ = TranscriptionState::Idle;
}

FrameNotes TranscriptionAnalyzer::Frame(uint32_t frame) const {
    const std::scoped_lock lock(resultsMutex_);
    return frame < frames_.size() ? frames_[frame] : FrameNotes{};
}

double TranscriptionAnalyzer::Probability(uint32_t frame, int key) const {
    const std::scoped_lock lock(resultsMutex_);
    const size_t at = size_t{frame} * TranscriptionKeys + key;
    return key >= 0 && key < TranscriptionKeys && at < probabilities_.size() ? probabilities_[at] : 0.0;
}

uint32_t TranscriptionAnalyzer::FrameCentre(uint32_t frame) const {
    if (frameCount_ == 0) return 0;
    const uint64_t hop = length_ / frameCount_;
    const uint64_t start =
        frame * hop + uint64_t{frame} * (length_ % frameCount_) / frameCount_ + std::max<uint64_t>(startOffset_, hop);
    return static_cast<uint32_t>(start + halfWindow_);
}

}  // namespace vesk
