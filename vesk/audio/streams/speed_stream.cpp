#include "vesk/audio/speed_stream.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "vesk/audio/grain_skim.h"
#include "vesk/audio/loops.h"
#include "vesk/audio/spectrum.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
/// Beyond this the vocoder's input hop would pass a whole window.
constexpr double MostVocoderSpeed = 8.0;
/// A region whose energy centres this late in its frame is an onset, and keeps its own phases.
constexpr double TransientScore = 0.7;
/// Peaks more than this below the strongest are not locked to.
constexpr int8_t PeakThresholdDb = -40;

double WrapPhase(double phase) {
    const double c = std::fmod(phase + Pi, TwoPi);
    return c < 0 ? c + Pi : c - Pi;
}

int TransformOrder(int sampleRate) {
    // The window spans at least 3/128 of a second: 2,048 frames at 44,100 Hz.
    int order = 3;
    while ((int64_t{1} << order) * 128 < int64_t{sampleRate} * 3) ++order;
    return order;
}

struct ChannelState {
    explicit ChannelState(int size)
        : spectra{ComplexBuffer(size), ComplexBuffer(size)},
          lastPhase(size / 2),
          synthPhase(size / 2),
          transientBin(size / 2),
          lastBinFrequency(size / 2),
          lastMagnitude(size / 2),
          lastRegionOf(size / 2) {}

    ComplexBuffer spectra[2];
    int newest = 0;  // The other spectrum holds the older frame.
    std::vector<double> lastPhase;
    std::vector<double> synthPhase;
    std::vector<uint8_t> transientBin;
    std::vector<double> lastBinFrequency;
    std::vector<double> lastMagnitude;
    std::vector<int> lastPeaks;
    std::vector<int> lastRegionOf;
    bool firstHop = true;
};

/// A phase vocoder with a fixed output hop of an eighth of the window and an input hop scaled by the speed. Phases
/// are locked to the spectral peaks, and a region whose energy lies late in the frame keeps its own tracks.
class SpeedStream final : public SoundFilter {
public:
    SpeedStream(const SoundStreamRef& input, double speed, bool outputTime)
        : SoundFilter(input, InputRate(input), input->Channels(),
                      input->Scale() < 8 ? 2 * input->Scale() : UnknownScale),
          speed_(speed),
          outputTime_(outputTime),
          order_(TransformOrder(SampleRate())),
          size_(1 << order_),
          half_(size_ / 2),
          outputHop_(size_ / 8),
          // At speed 0 the input would never move on, and a hop of 0 divides by zero.
          inputHop_(std::max(1, static_cast<int>(std::lround(speed * size_ / 8)))),
          fft_(order_),
          window_(MakeHannWindow(size_)),
          outputGain_(1 / std::sqrt(2.0 * size_ / inputHop_) + 1.2) {
        // Until the first read primes the stream, positions already count half a window behind the input.
        outputPos_ = half_;
        latency_ = half_;
        const int channels = std::max(1, Channels());
        bufferFrames_ = std::max(SampleRate() * 5, 2 * size_);
        const uint64_t samples = uint64_t{static_cast<uint32_t>(bufferFrames_)} * channels;
        if (!MayAllocateSampleBlock(samples * sizeof(float) + uint64_t{static_cast<uint32_t>(channels)} * size_ * 64)) {
            SetStatus(StreamStatus::NoMemory);
            return;
        }
        buffer_.assign(samples, 0.0F);
        for (int channel = 0; channel < channels; ++channel) channels_.emplace_back(size_);
        rampWindow_.resize(size_);
        for (int k = 0; k < size_; ++k) rampWindow_[k] = k * window_[k];
        magnitude_.resize(half_);
        phase_.resize(half_);
        binFrequency_.resize(half_);
        unwrapped_.resize(half_);
        regionOf_.resize(half_);
        ramp_.Resize(size_);
    }

    void Read(float* buffer, int frames) override {
        // An input that fails later is still read, through its silence, so that the output reaches its end; only a
        // stream without its buffers stands still, counting what it skipped.
        if (!HasBuffers()) {
            FillSilence(buffer, frames);
            skipped_ += frames;
            return;
        }
        if (needsPrime_) Prime();
        const int channels = Channels();
        while (frames > 0) {
            while (half_ - outputPos_ < 1) {
                ProcessHop();
                outputPos_ -= outputHop_;
            }
            const int count = std::min(frames, half_ - outputPos_);
            for (int k = 0; k < count; ++k) {
                const double u = half_ - outputPos_ - k;
                const double fade = u / outputHop_;
                for (int channel = 0; channel < channels; ++channel) {
                    const ChannelState& state = channels_[channel];
                    const std::vector<double>& newest = state.spectra[state.newest].real;
                    const std::vector<double>& older = state.spectra[1 - state.newest].real;
                    const double sample = (1 - fade) * newest[outputPos_ + outputHop_ + k] +
                                          fade * older[outputPos_ + 2 * outputHop_ + k];
                    buffer[static_cast<size_t>(k) * channels + channel] = static_cast<float>(sample);
                }
            }
            outputPos_ += count;
            buffer += static_cast<size_t>(count) * channels;
            frames -= count;
        }
    }

    int32_t GetPosition() override { return ClampFrames(int64_t{PositionInInput()} + skipped_); }

    int32_t GetLength() override {
        if (Input().IsLengthUnknown()) return std::max(0, Input().GetLength() - size_);
        if (!outputTime_) return Input().GetLength();
        return speed_ == 0 ? 0 : ClampFrames(static_cast<int64_t>(Input().GetLength() / speed_));
    }

    void Seek(int32_t frame) override {
        if (outputTime_) {
            frame = ClampFrames(int64_t{frame} * inputHop_ / outputHop_);
        }
        Input().Seek(frame);
        skipped_ = 0;
        if (HasBuffers()) Prime();
    }

    bool Control(StreamControl kind, int32_t& value) override {
        if (kind != StreamControl::MapOffset || outputTime_) return false;
        value = static_cast<int32_t>(value * speed_);
        Input().Control(kind, value);
        return true;
    }

private:
    /// Allocated at construction unless memory ran short.
    bool HasBuffers() const { return SoundStream::Status() == StreamStatus::Good; }

    int32_t PositionInInput() {
        if (Input().IsLengthUnknown()) return Input().GetPosition();
        double position = static_cast<double>(Input().GetPosition()) - latency_;
        if (outputTime_) {
            position = std::abs(speed_) <= 2.22e-16 ? 0 : position / speed_;
            position += outputPos_ - half_;
        }
        return ClampFrames(static_cast<int64_t>(std::max(0.0, position)));
    }

    float* Frame(int frame) { return buffer_.data() + static_cast<size_t>(frame) * Channels(); }

    /// Reads the input into the buffer from `frame` on, silence past its end.
    void ReadInput(int frame, int count) {
        const int silent = std::min(count, leadSilence_);
        std::fill(Frame(frame), Frame(frame + silent), 0.0F);
        leadSilence_ -= silent;
        frame += silent;
        count -= silent;
        while (count > 0) {
            const int part = std::min(count, MaxBlockFrames);
            Input().Read(Frame(frame), part);
            frame += part;
            count -= part;
        }
    }

    /// Fills the first window so that the first analysis frame centres on the input's position. The phase tracks go
    /// on, so a seek continues them.
    void Prime() {
        readPos_ = 0;
        outputPos_ = half_;
        const int64_t position = Input().GetPosition();
        // Frames 0 to N - 1 hold the input from half a window and one input hop before the position.
        const int64_t first = position - half_ - inputHop_;
        const int silent = static_cast<int>(std::clamp<int64_t>(-first, 0, size_));
        std::fill(Frame(0), Frame(silent), 0.0F);
        Input().Seek(ClampFrames(std::max<int64_t>(first, 0)));
        // Above half a window per hop, the window can end before the input begins: the first hop reads the rest of
        // that silence before the input's start.
        leadSilence_ = static_cast<int>(std::max<int64_t>(-(first + size_), 0));
        if (silent < size_) ReadInput(silent, size_ - silent);
        ProcessHop();
        latency_ = half_;
        needsPrime_ = false;
    }

    void ProcessHop() {
        readPos_ += inputHop_;
        if (readPos_ + size_ > bufferFrames_) {
            std::copy(Frame(readPos_), Frame(readPos_ + size_ - inputHop_), Frame(0));
            readPos_ = 0;
        }
        ReadInput(readPos_ + size_ - inputHop_, inputHop_);
        for (int channel = 0; channel < Channels(); ++channel) ProcessChannel(channel, channels_[channel]);
    }

    void Analyse(ComplexBuffer& spectrum, int channel, const std::vector<double>& window) {
        const int channels = Channels();
        const float* samples = Frame(readPos_);
        for (int k = 0; k < size_; ++k) {
            spectrum.real[k] = samples[static_cast<size_t>(k) * channels + channel] * window[k];
            spectrum.imaginary[k] = 0;
        }
        // The centre of the window becomes sample 0.
        SwapHalves(spectrum);
        fft_.Forward(spectrum);
    }

    double BinFrequency(int bin, double phase, double lastPhase) const {
        const double expected = TwoPi * bin / size_;
        return WrapPhase(phase - lastPhase - inputHop_ * expected) / inputHop_ + expected;
    }

    void ProcessChannel(int channel, ChannelState& state) {
        state.newest = 1 - state.newest;
        ComplexBuffer& spectrum = state.spectra[state.newest];
        Analyse(spectrum, channel, window_);
        for (int k = 0; k < half_; ++k) {
            magnitude_[k] = std::hypot(spectrum.real[k], spectrum.imaginary[k]);
            phase_[k] = std::atan2(spectrum.imaginary[k], spectrum.real[k]);
            binFrequency_[k] = BinFrequency(k, phase_[k], state.lastPhase[k]);
        }
        peaks_ = FindSpectralPeaks(magnitude_, PeakThresholdDb);
        FindRegions();
        if (peaks_.empty()) {
            SynthesisePlain(spectrum, state);
        } else {
            SynthesiseLocked(spectrum, channel, state);
        }
        MirrorConjugate(spectrum);
        fft_.Inverse(spectrum);
        SwapHalves(spectrum);
        const double gain = outputGain_;
        for (int k = 0; k < size_; ++k) spectrum.real[k] *= window_[k] * gain;
    }

    /// Each peak owns the bins whose frequency lies nearer to its own than to the next peak's.
    void FindRegions() {
        regionStart_.assign(1, 1);
        for (size_t r = 0; r + 1 < peaks_.size(); ++r) {
            const int p = peaks_[r];
            const int q = peaks_[r + 1];
            int boundary = p + 1;
            while (boundary < q && std::abs(binFrequency_[boundary] - binFrequency_[p]) <
                                       std::abs(binFrequency_[boundary] - binFrequency_[q])) {
                ++boundary;
            }
            regionStart_.push_back(boundary);
        }
        regionStart_.push_back(half_);
        for (size_t r = 0; r + 1 < regionStart_.size(); ++r) {
            std::fill(regionOf_.begin() + regionStart_[r], regionOf_.begin() + regionStart_[r + 1],
                      static_cast<int>(r));
        }
        regionOf_[0] = 0;
    }

    /// Bin 0, the offset from zero, has no phase to follow and keeps its analysed value.
    void SynthesisePlain(ComplexBuffer& spectrum, ChannelState& state) {
        for (int k = 1; k < half_; ++k) {
            const double phase = state.synthPhase[k] + outputHop_ * binFrequency_[k];
            spectrum.real[k] = magnitude_[k] * std::cos(phase);
            spectrum.imaginary[k] = magnitude_[k] * std::sin(phase);
            state.synthPhase[k] = phase;
            state.lastPhase[k] = phase_[k];
        }
        state.firstHop = true;
    }

    void SynthesiseLocked(ComplexBuffer& spectrum, int channel, ChannelState& state) {
        Analyse(ramp_, channel, rampWindow_);
        const size_t regions = peaks_.size();
        transientScore_.assign(regions, 0);
        for (size_t r = 0; r < regions; ++r) {
            double weighted = 0;
            double energy = 0;
            for (int j = regionStart_[r]; j < regionStart_[r + 1]; ++j) {
                weighted += ramp_.real[j] * spectrum.real[j] + ramp_.imaginary[j] * spectrum.imaginary[j];
                energy += spectrum.real[j] * spectrum.real[j] + spectrum.imaginary[j] * spectrum.imaginary[j];
            }
            transientScore_[r] = energy > 0 ? weighted / (energy * size_) : 0;
        }
        if (state.firstHop) {
            state.lastPeaks = peaks_;
            state.lastRegionOf = regionOf_;
            state.firstHop = false;
        }
        UnwrapPhase(phase_, unwrapped_);
        const double locking = (static_cast<double>(outputHop_) / inputHop_) / 3 + 2.0 / 3;
        for (size_t r = 0; r < regions; ++r) {
            const int p = peaks_[r];
            const int region = std::clamp(state.lastRegionOf[p], 0, static_cast<int>(state.lastPeaks.size()) - 1);
            const int previous = state.lastPeaks[region];
            const double omega = BinFrequency(p, phase_[p], state.lastPhase[previous]);
            const double peakPhase = state.synthPhase[previous] + outputHop_ * omega;
            const bool transient = transientScore_[r] > TransientScore;
            if (transient) state.transientBin[p] = 1;
            for (int j = regionStart_[r]; j < regionStart_[r + 1]; ++j) {
                double phase;
                double magnitude;
                if (transient) {
                    phase = outputHop_ * state.lastBinFrequency[j] + state.synthPhase[j];
                    magnitude = state.lastMagnitude[j];
                } else {
                    phase = locking * (unwrapped_[j] - unwrapped_[p]) + peakPhase;
                    magnitude = magnitude_[j];
                }
                spectrum.real[j] = magnitude * std::cos(phase);
                spectrum.imaginary[j] = magnitude * std::sin(phase);
                state.synthPhase[j] = phase;
                state.lastPhase[j] = phase_[j];
                state.lastBinFrequency[j] = omega;
                state.lastMagnitude[j] = magnitude_[j];
            }
            if (!transient && state.transientBin[previous]) {
                std::fill(state.synthPhase.begin() + regionStart_[r], state.synthPhase.begin() + regionStart_[r + 1],
                          0.0);
                std::fill(state.lastPhase.begin() + regionStart_[r], state.lastPhase.begin() + regionStart_[r + 1],
                          0.0);
                state.transientBin[previous] = 0;
            }
        }
        state.lastPeaks = peaks_;
        state.lastRegionOf = regionOf_;
    }

    double speed_;
    bool outputTime_;
    int order_;
    int size_;
    int half_;
    int outputHop_;
    int inputHop_;
    Fft fft_;
    std::vector<double> window_;
    std::vector<double> rampWindow_;
    double outputGain_;
    int bufferFrames_ = 0;
    std::vector<float> buffer_;
    std::vector<ChannelState> channels_;
    int readPos_ = 0;
    int outputPos_ = 0;
    int latency_ = 0;
    int leadSilence_ = 0;  // Input frames of silence still to be read before the input's first.
    bool needsPrime_ = true;
    int64_t skipped_ = 0;  // Output frames of silence written without buffers.

    // Of the channel being processed.
    std::vector<double> magnitude_;
    std::vector<double> phase_;
    std::vector<double> binFrequency_;
    std::vector<double> unwrapped_;
    std::vector<int> peaks_;
    std::vector<int> regionStart_;
    std::vector<int> regionOf_;
    std::vector<double> transientScore_;
    ComplexBuffer ramp_;
};

}  // namespace

SoundStreamRef MakeSpeedStream(const SoundStreamRef& input, const SpeedSettings& settings) {
    SoundStreamRef source = input;
    double speed = settings.speed;
    if (speed < 0) {
        source = MakeReverseStream(source);
        speed = -speed;
    }
    if (speed > MostVocoderSpeed) {
        GrainSkimTransform skim({.speed = speed, .targetSpeed = 1.0, .scaledPositions = settings.outputTime});
        return skim.Apply(source);
    }
    // Without room for its input buffer the stream says so with its status.
    try {
        return std::make_shared<SpeedStream>(source, speed, settings.outputTime);
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return GetSilentStream();
    }
}

}  // namespace vesk
