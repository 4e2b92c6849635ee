#include "vesk/audio/peak_analysis.h"

#include <cmath>
#include <numbers>

#include "forward_window_reader.h"
#include "vesk/audio/spectrum.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double FullLevel = 65'535;
/// A peak must stand this far above both neighbours, and above this level.
constexpr double PeakRise = 0.9;
constexpr double LeastPeakLevel = 300;
/// Of two peaks closer than this, in bins, only the stronger stays.
constexpr int LeastPeakDistance = 3;
/// Bytes of frames allocated without asking how much memory is free; more may take at most half of the free physical
/// memory.
constexpr uint64_t LargestUncheckedFrames = 1'000'003;

struct Transform {
    explicit Transform(int order) : fft(order), buffer(size_t{1} << order) {}

    void Load(std::span<const float> samples, std::span<const double> window) {
        LoadWindowed(buffer, samples, window);
        fft.Forward(buffer);
    }
    double Phase(int bin) const { return std::atan2(buffer.imaginary[bin], buffer.real[bin]); }

    Fft fft;
    ComplexBuffer buffer;
};

}  // namespace

struct PeakTransforms {
    PeakTransforms(int order, uint32_t size) : now(order), earlier(order), window(MakeHammingWindow(size)) {}

    Transform now;
    Transform earlier;
    std::vector<double> window;
    std::vector<int16_t> bins;
};

PeakAnalysis::PeakAnalysis() : stream_(GetSilentStream()), thread_("peak", [this](TaskContext& task) { Run(task); }) {}

PeakAnalysis::~PeakAnalysis() {
    thread_.Stop();
}

bool PeakAnalysis::SetStream(const SoundStreamRef& stream) {
    frames_ = {};
    stream_ = stream;
    startOffset_ = 0;
    length_ = static_cast<uint32_t>(std::max(0, stream->GetLength()));
    sampleRate_ = stream->SampleRate() > 0 ? stream->SampleRate() : DefaultSampleRate;
    order_ = 5;
    // The smallest power of two not below a fifteenth of the rate, the fraction of the fifteenth included.
    while ((int64_t{1} << order_) * 15 < sampleRate_ && order_ < 15) ++order_;
    binCount_ = (1U << order_) / 2;
    const uint32_t count = std::max(1U, length_ / binCount_ * 4);
    currentFrame_ = 0;
    progress_ = 0;
    finished_ = false;
    // Each frame holds the magnitude of every bin, so a frame not analysed yet is silent and draws nothing.
    const uint64_t bytes = uint64_t{count} * (sizeof(FrameNotes) + uint64_t{binCount_} * sizeof(float));
    if (bytes > LargestUncheckedFrames && (bytes > AvailablePhysicalMemory() / 2 || !MayAllocate(bytes))) return false;
    try {
        frames_.resize(count);
        for (FrameNotes& frame : frames_) frame.levels.assign(binCount_, 0.0F);
    } catch (const std::bad_alloc&) {
        frames_ = {};
        return false;
    }
    return true;
}

bool PeakAnalysis::Start() {
    return !frames_.empty() && thread_.Start(THREAD_PRIORITY_LOWEST);
}

void PeakAnalysis::Stop() {
    thread_.Stop();
}

void PeakAnalysis::Reset() {
    thread_.Stop();
    frames_ = {};
    stream_ = GetSilentStream();
    sampleRate_ = DefaultSampleRate;
    length_ = binCount_ = startOffset_ = 0;
    currentFrame_ = 0;
    progress_ = 0;
    finished_ = false;
}

void PeakAnalysis::Run(TaskContext& task) {
    const uint32_t frameCount = FrameCount();
    if (frameCount == 0) return;
    const uint32_t size = 2 * binCount_;
    const uint32_t step = length_ / frameCount;
    const uint32_t remainder = length_ % frameCount;
    startOffset_ = std::max(startOffset_, step);
    try {
        PeakTransforms transforms(order_, size);
        // Each frame needs the window one step earlier as well: both come from one forward read. The transforms
        // take the first samples of each window as the stream interleaves them.
        const size_t channels = static_cast<size_t>(std::max(1, stream_->Channels()));
        ForwardWindowReader reader(*stream_, size_t{size} + step, true);
        for (uint32_t b = 0; b < frameCount; ++b) {
            progress_ = static_cast<int>((b + 1.0) / frameCount * 100.0);
            currentFrame_ = b;
            if (task.IsCancelled()) return;
            const uint64_t start = uint64_t{b} * step + uint64_t{b} * remainder / frameCount;
            const std::span<const float> samples = reader.At(static_cast<int64_t>(start + startOffset_ - step));
            AnalyseFrame(frames_[b], transforms, samples.first(size), samples.subspan(step * channels, size), step);
        }
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return;
    }
    currentFrame_ = frameCount;
    finished_ = true;
}

void PeakAnalysis::AnalyseFrame(FrameNotes& notes, PeakTransforms& transforms, std::span<const float> earlier,
                                std::span<const float> now, uint32_t step) const {
    Transform& current = transforms.now;
    current.Load(now, transforms.window);
    std::vector<float>& magnitude = notes.levels;
    magnitude.resize(binCount_);
    for (uint32_t k = 0; k < binCount_; ++k) {
        const double level = std::hypot(current.buffer.real[k], current.buffer.imaginary[k]) * FullLevel;
        magnitude[k] = static_cast<float>(std::trunc(std::min(level, FullLevel)));
    }
    notes.indices.clear();
    notes.frequencies.clear();
    std::vector<int16_t>& bins = transforms.bins;
    bins.clear();
    for (uint32_t i = 1; i + 1 < binCount_ && bins.size() < MostPeaksPerFrame; ++i) {
        const double m = magnitude[i];
        const double raised = std::trunc(PeakRise * m);
        if (raised > magnitude[i - 1] && raised > magnitude[i + 1] && m > LeastPeakLevel) {
            bins.push_back(static_cast<int16_t>(i));
        }
    }
    if (bins.empty()) return;
    notes.indices = bins;
    for (size_t j = 0; j + 1 < bins.size(); ++j) {
        // A peak already dropped is no neighbour that can drop the next one.
        if (notes.indices[j] < 0 || bins[j + 1] - bins[j] >= LeastPeakDistance) continue;
        // On equal magnitudes the upper one goes.
        notes.indices[magnitude[bins[j]] >= magnitude[bins[j + 1]] ? j + 1 : j] = -1;
    }
    Transform& previous = transforms.earlier;
    previous.Load(earlier, transforms.window);
    const double seconds = static_cast<double>(step) / sampleRate_;
    notes.frequencies.assign(bins.size(), 0.0F);
    for (size_t j = 0; j < bins.size(); ++j) {
        const int k = notes.indices[j];
        if (k < 0) continue;
        // The phase advance over one step, beyond what the bin's own frequency explains, refines the frequency.
        const double a = previous.Phase(k);
        const double f0 = a + seconds * (static_cast<double>(k) * sampleRate_ / (2.0 * binCount_)) * TwoPi;
        const double g = std::remainder(current.Phase(k) - f0, TwoPi);
        notes.frequencies[j] = static_cast<float>((f0 + g - a) / (TwoPi * seconds));
    }
}

}  // namespace vesk
