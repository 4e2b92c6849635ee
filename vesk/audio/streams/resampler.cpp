#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/streams/resampling_filter.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr int Taps = 63;
constexpr int CentreTap = Taps / 2;
/// A scale above this already leaves room for the filter's overshoot.
constexpr float MaxDoubledScale = 8.0F;

/// Each output frame moves on by `step` / `phases` input frames.
struct Ratio {
    int phases;
    int step;
};

Ratio ExactRatio(int sourceRate, int targetRate) {
    const int divisor = std::gcd(sourceRate, targetRate);
    return {targetRate / divisor, sourceRate / divisor};
}

Ratio ApproximateRatio(int sourceRate, int targetRate) {
    constexpr int MostPhases = 255;
    constexpr double CloseEnough = 0.00001;
    const double ratio = static_cast<double>(sourceRate) / targetRate;
    int phases = 1;
    double smallestError = ratio;
    for (int candidate = 1; candidate <= MostPhases && smallestError >= CloseEnough; ++candidate) {
        const auto steps = static_cast<uint16_t>(std::lround(ratio * candidate));
        const double error = std::abs(ratio - static_cast<double>(steps) / candidate);
        if (error < smallestError) {
            smallestError = error;
            phases = candidate;
        }
    }
    return {phases, std::max(static_cast<int>(std::lround(ratio * phases)), 1)};
}

/// The first seven terms of the modified Bessel function of order 0.
double BesselI0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k <= 6; ++k) {
        term *= x * x / (4.0 * k * k);
        sum += term;
    }
    return sum;
}

std::vector<float> DesignFilter(int sourceRate, int targetRate, int phases) {
    return DesignResamplingFilter(sourceRate, targetRate, phases, Taps);
}

int64_t FloorDivide(int64_t value, int64_t divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

/// A polyphase filter that steps in exact fractions, so positions never drift. Its history keeps the taps of the
/// frame in hand in front of room for several input blocks, so the input is read in large pieces while the output
/// may be asked for in small ones.
class Resampler : public SoundFilter {
public:
    Resampler(const SoundStreamRef& input, int sampleRate, Ratio ratio)
        // The filter overshoots.
        : SoundFilter(input, sampleRate, input->Channels(),
                      input->Scale() <= MaxDoubledScale ? 2 * input->Scale() : input->Scale()),
          ratio_(ratio) {
        const uint64_t floats = uint64_t{static_cast<uint32_t>(ratio.phases)} * Taps + SampleCount(Taps + RoomFrames);
        try {
            if (MayAllocateSampleBlock(floats * sizeof(float))) {
                taps_ = DesignFilter(input->SampleRate(), sampleRate, ratio.phases);
                history_.assign(SampleCount(Taps + RoomFrames), 0.0F);
                return;
            }
        } catch (const std::bad_alloc&) {
        }
        ReportAllocationFailure();
        taps_.clear();
        SetStatus(StreamStatus::NoMemory);
    }

    void Read(float* buffer, int frames) override {
        // An input that fails later still moves on through its silence, and the output with it; only a resampler
        // without its filter stands still, counting what it skipped.
        if (taps_.empty()) {
            FillSilence(buffer, frames);
            skipped_ += frames;
            return;
        }
        const int channels = Channels();
        for (int frame = 0; frame < frames; ++frame) {
            oldestTap_ += phase_ / ratio_.phases;
            phase_ %= ratio_.phases;
            while (oldestTap_ >= filled_) Refill();
            const float* taps = &taps_[static_cast<size_t>(phase_) * Taps];
            const float* source = &history_[SampleCount(oldestTap_)];
            for (int channel = 0; channel < channels; ++channel) {
                double sum = 0;
                for (int tap = 0; tap < Taps; ++tap) sum += double{source[tap * channels + channel]} * taps[tap];
                *buffer++ = static_cast<float>(sum);
            }
            phase_ += ratio_.step;
        }
    }

    int32_t GetPosition() override {
        // The input frame under the centre tap of the next output frame.
        const int64_t centre = int64_t{Input().GetPosition()} + oldestTap_ - filled_ - (CentreTap + 1);
        return ClampFrames(FloorDivide(centre * ratio_.phases + phase_, ratio_.step) + skipped_);
    }

    int32_t GetLength() override {
        const int64_t length = Input().GetLength();
        if (length == EndlessLength) return EndlessLength;
        if (!IsLengthUnknown()) return ClampFrames(length * ratio_.phases / ratio_.step);
        // The last frames of a growing source still lack their right-hand taps.
        return ClampFrames((length - CentreTap - 2) * ratio_.phases / ratio_.step - 1);
    }

    // The next output frame is centred exactly on the input frame under the new position.
    void Seek(int32_t frame) override {
        const int64_t steps = int64_t{frame} * ratio_.step;
        const int64_t centre = FloorDivide(steps, ratio_.phases);
        phase_ = static_cast<int>(steps - centre * ratio_.phases);
        Input().Seek(ClampFrames(centre - CentreTap));
        oldestTap_ = CentreTap + 1;
        filled_ = 0;
        skipped_ = 0;
        if (!taps_.empty()) Input().Read(&history_[SampleCount(CentreTap + 1)], CentreTap);
    }

private:
    /// Frames of input data the history holds after its first `Taps` frames.
    static constexpr int RoomFrames = 32'768;
    /// Once less room than this is left, the taps still needed move to the front.
    static constexpr int MostFilledBeforeMoving = 32'511;

    void Refill() {
        if (filled_ > MostFilledBeforeMoving) {
            std::copy_n(history_.data() + SampleCount(filled_), SampleCount(Taps), history_.data());
            oldestTap_ -= filled_;
            filled_ = 0;
        }
        constexpr int FramesWhenStarved = 64;
        int frames = std::min(RoomFrames - filled_, MaxBlockFrames);
        if (IsLengthUnknown()) {
            const int64_t available = Input().FramesLeft();
            frames = available < 1 ? std::min(frames, FramesWhenStarved)
                                   : static_cast<int>(std::min<int64_t>(available, frames));
        }
        Input().Read(&history_[SampleCount(Taps + filled_)], frames);
        filled_ += frames;
    }

    Ratio ratio_;
    std::vector<float> taps_;
    std::vector<float> history_;
    int filled_ = 0;  // Frames of input data after the first `Taps` frames.
    // Silence before the start centres the first output frame on the first input frame.
    int oldestTap_ = CentreTap + 1;
    int phase_ = 0;
    int64_t skipped_ = 0;  // Output frames of silence written without a filter.
};

}  // namespace

std::vector<float> DesignResamplingFilter(int sourceRate, int targetRate, int phases, int tapCount) {
    constexpr double TransitionWidth = 0.046875;
    const bool isUp = targetRate > sourceRate;
    // Relative to the input's Nyquist frequency.
    const double cutOff = isUp ? 0.975 : static_cast<double>(targetRate) / sourceRate - TransitionWidth;
    const double beta = isUp ? 5.6 : 4.538;
    const int centre = tapCount / 2;
    std::vector<float> taps;
    taps.reserve(static_cast<size_t>(phases) * static_cast<size_t>(tapCount));
    for (int phase = 0; phase < phases; ++phase) {
        for (int tap = 0; tap < tapCount; ++tap) {
            const double distance = tap - centre - static_cast<double>(phase) / phases;
            const double angle = std::numbers::pi * cutOff * distance;
            const double reach = distance / (centre + 1);
            const double window = BesselI0(beta * std::sqrt(1 - reach * reach)) / BesselI0(beta);
            taps.push_back(static_cast<float>(cutOff * window * (angle == 0 ? 1 : std::sin(angle) / angle)));
        }
    }
    return taps;
}

namespace {

SoundStreamRef MakeResampler(const SoundStreamRef& input, int sampleRate, bool approximate) {
    if (!input->IsGood()) return GetSilentStream();
    const auto chooseRatio = approximate ? ApproximateRatio : ExactRatio;
    const Ratio ratio = chooseRatio(input->SampleRate(), sampleRate);
    // Without room for its filter and history the resampler says so with its status.
    return MakeOrSilence(sizeof(Resampler), [&] { return std::make_shared<Resampler>(input, sampleRate, ratio); });
}

}  // namespace

SoundStreamRef RateConverter::Apply(const SoundStreamRef& input) {
    const int sampleRate = targetRate_;
    if (input->SampleRate() == sampleRate) return input;
    if (!input->IsGood()) return GetSilentStream();
    // One filter of this length cannot cut off much below a quarter of the band, so a large step down goes through
    // twice the target rate first.
    if (sampleRate >= input->SampleRate() / 4) return MakeResampler(input, sampleRate, approximate_);
    // The first stage cuts off at 2T/S - 3/64 of the input's band, and 3/64 is half its transition: where
    // 64 T <= 3 S (a step down of about 21.3 times or more) no pass band is left below that cut-off, and the tones
    // the target keeps come out too weak. Only such a first stage is split in turn.
    const int middleRate = 2 * sampleRate;
    const bool firstStageHasNoPassBand = int64_t{64} * sampleRate <= int64_t{3} * input->SampleRate();
    const SoundStreamRef middle = firstStageHasNoPassBand ? RateConverter(middleRate, approximate_).Apply(input)
                                                          : MakeResampler(input, middleRate, approximate_);
    return MakeResampler(middle, sampleRate, approximate_);
}

}  // namespace vesk
