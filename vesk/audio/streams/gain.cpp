#include "vesk/audio/gain.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vesk/audio/levels.h"

namespace vesk {
namespace {

/// A live or growing source gets shorter windows, so that it lags less.
int WindowFrames(SoundStream& input) {
    return std::clamp(input.SampleRate() / (input.IsLengthUnknown() ? 70 : 35), 16, MaxBlockFrames);
}

class GainStream : public SoundFilter {
public:
    GainStream(const SoundStreamRef& input, float factor)
        : SoundFilter(input, InputRate(input), input->Channels(), factor > 1 ? UnknownScale : input->Scale()),
          factor_(factor) {}

    void Read(float* buffer, int frames) override {
        Input().Read(buffer, frames);
        ScaleSamples({buffer, SampleCount(frames)}, factor_);
    }

private:
    float factor_;
};

/// Reads three windows ahead, and ramps over each window to a gain that neither it nor the next one exceeds.
class LookAheadLimiter : public SoundFilter {
public:
    LookAheadLimiter(const SoundStreamRef& input, float ceiling)
        : SoundFilter(input, InputRate(input), input->Channels(), ceiling),
          windowFrames_(WindowFrames(*input)),
          index_(Delay()) {
        for (Window& window : windows_) window.samples.resize(SampleCount(windowFrames_));
    }

    void Read(float* buffer, int frames) override {
        while (frames > 0) {
            if (index_ >= windowFrames_) NextWindow();
            const int taken = std::min(frames, windowFrames_ - index_);
            const std::span<const float> samples =
                std::span(windows_[0].samples).subspan(SampleCount(index_), SampleCount(taken));
            // At full gain with no ramp, the window is within the ceiling as it stands.
            if (gain_ >= 1 && gainStep_ == 0) {
                buffer = std::ranges::copy(samples, buffer).out;
            } else {
                buffer = Ramp(samples, buffer);
            }
            index_ += taken;
            frames -= taken;
        }
    }

    int32_t GetPosition() override { return ClampFrames(int64_t{Input().GetPosition()} + InputOffset(0)); }
    int32_t GetLength() override { return Input().GetLength() - (IsLengthUnknown() ? Delay() : 0); }

    void Seek(int32_t frame) override {
        Input().Seek(frame);
        index_ = Delay();
    }

    bool Control(StreamControl kind, int32_t& value) override {
        switch (kind) {
            case StreamControl::GetLatency:
                value = Delay() - index_;
                return true;
            case StreamControl::CorrectForHeldFrames:
                value -= InputOffset(0);
                Input().Control(kind, value);
                return true;
            case StreamControl::MapOffset:
                value = InputOffset(value) - InputOffset(0);
                return true;
            default:
                return Input().Control(kind, value);
        }
    }

private:
    struct Window {
        std::vector<float> samples;
        float gain = 1;  // The most that keeps this window within the ceiling.
    };

    int Delay() const { return static_cast<int>(windows_.size()) * windowFrames_; }

    /// How far a frame that lies `offset` from this stream's position lies from the input's.
    int32_t InputOffset(int32_t offset) const {
        offset += index_ - Delay();
        Input().Control(StreamControl::MapOffset, offset);
        return offset;
    }

    void Fill(Window& window) {
        Input().Read(window.samples.data(), windowFrames_);
        const float peak = PeakAbs(window.samples);
        window.gain = peak <= Scale() ? 1 : Scale() / peak;
    }

    /// Writes the frames at the running gain, which moves on by the step after each frame.
    float* Ramp(std::span<const float> samples, float* buffer) {
        const float ceiling = Scale();
        const size_t channels = SampleCount(1);
        for (size_t frame = 0; frame < samples.size(); frame += channels) {
            const auto gain = static_cast<float>(gain_);
            for (const float sample : samples.subspan(frame, channels)) {
                *buffer++ = std::clamp(sample * gain, -ceiling, ceiling);  // Catches the last bit of rounding.
            }
            gain_ += gainStep_;
        }
        return buffer;
    }

    void NextWindow() {
        if (index_ == Delay()) {
            for (Window& window : windows_) Fill(window);
            previousGain_ = windows_[0].gain;
            gain_ = previousGain_;
        } else {
            previousGain_ = windows_[0].gain;
            std::ranges::rotate(windows_, windows_.begin() + 1);
            Fill(windows_.back());
        }
        const double average = (double{previousGain_} + windows_[0].gain + windows_[1].gain + windows_[2].gain) / 4;
        const double target = std::min({average, double{windows_[0].gain}, double{windows_[1].gain}});
        // A ramp down always moves, however little it has to.
        constexpr double SmallestFall = -0.0000001;
        gainStep_ = (target - gain_) / windowFrames_;
        if (gainStep_ < 0 && gainStep_ > SmallestFall) gainStep_ = SmallestFall;
        index_ = 0;
    }

    std::array<Window, 3> windows_;  // The first is being played.
    int windowFrames_;
    int index_;  // The next frame of the first window; the whole delay while nothing has been read ahead.
    float previousGain_ = 1;
    double gain_ = 1;
    double gainStep_ = 0;
};

}  // namespace

SoundStreamRef MakeGainStream(const SoundStreamRef& input, float factor) {
    return MakeOrSilence(sizeof(GainStream), [&] { return std::make_shared<GainStream>(input, factor); });
}

SoundStreamRef MakeDecibelGainStream(const SoundStreamRef& input, int8_t decibels) {
    return MakeGainStream(input, DecibelsToAmplitude(decibels));
}

SoundStreamRef LimiterTransform::Apply(const SoundStreamRef& input) {
    if (input->Scale() <= threshold_) return input;
    constexpr int Windows = 3;
    const uint64_t bytes = uint64_t{Windows} * input->SampleCount(WindowFrames(*input)) * sizeof(float);
    return MakeOrSilence(bytes, [&] { return std::make_shared<LookAheadLimiter>(input, threshold_); });
}

}  // namespace vesk
