#include "vesk/audio/grain_skim.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <vector>

namespace vesk {
namespace {

/// About 11 ms.
int GrainFrames(int sampleRate) {
    return std::clamp(sampleRate / 90, 20, MaxBlockFrames / 3);
}

/// Each grain goes on with the previous material for its first half, and then fades into material read further on.
class GrainSkimStream : public SoundFilter {
public:
    GrainSkimStream(const SoundStreamRef& input, const GrainSkimOptions& options)
        : SoundFilter(input),
          options_(options),
          grain_(GrainFrames(SampleRate())),
          advance_(static_cast<int32_t>(options.speed * grain_)),
          rampLeft_(MillisecondsToSamples(options.rampMilliseconds, SampleRate())),
          fresh_(SampleCount(2 * grain_)),
          continuing_(SampleCount(grain_)) {
        if (options.scaledPositions) SeekInput(0);
        Prime();
    }

    void Read(float* buffer, int frames) override {
        for (int frame = 0; frame < frames; ++frame, ++index_) {
            if (index_ == grain_) NextGrain();
            const float weight = ContinuingWeight();
            for (size_t sample = SampleCount(index_); sample < SampleCount(index_ + 1); ++sample) {
                *buffer++ = std::lerp(fresh_[sample], continuing_[sample], weight);
            }
        }
    }

    int32_t GetPosition() override {
        const int64_t input = Input().GetPosition();
        if (!options_.scaledPositions) {
            const int64_t position = input - BufferedFrames();
            return ClampFrames(advance_ < 0 ? std::max<int64_t>(position, 0) : position);
        }
        // The frames held here are output frames already, so they come off after the scaling.
        const int64_t scaled = ToOutputFrames(options_.speed > 0 ? input : Input().GetLength() - input - 1);
        return ClampFrames(std::max<int64_t>(scaled - BufferedFrames(), 0));
    }

    int32_t GetLength() override {
        if (options_.scaledPositions) return ToOutputFrames(Input().GetLength());
        if (advance_ >= 0) return Input().GetLength();
        // Winding back, the position falls; this keeps frames left for a player until the start is reached.
        return GetPosition() < grain_ ? grain_ : ClampFrames(int64_t{2} * GetPosition());
    }

    void Seek(int32_t frame) override {
        SeekInput(frame);
        Prime();
    }

    bool Control(StreamControl kind, int32_t& value) override {
        if (kind == StreamControl::MapOffset) {
            value = ToInputOffset(value);
        } else if (kind == StreamControl::CorrectForHeldFrames) {
            value += ToInputOffset(-BufferedFrames());
        } else {
            return Input().Control(kind, value);
        }
        Input().Control(kind, value);
        return true;
    }

private:
    /// More grains than any output queues.
    static constexpr size_t RememberedGrains = 2048;

    /// Forward, what lies ahead of the new grain's read head; winding back, all of the grain held, counted from its
    /// start, so the position stays on the grain's start while it plays.
    int BufferedFrames() const { return advance_ < 0 ? 2 * grain_ : 2 * grain_ - index_; }

    float ContinuingWeight() const {
        const int half = grain_ / 2;
        if (index_ < half) return 1;
        return static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * (index_ - half) / (grain_ - half)));
    }

    int32_t ToOutputFrames(int64_t frames) const {
        const double speed = std::abs(options_.speed);
        if (speed <= std::numeric_limits<double>::epsilon()) return 0;
        return static_cast<int32_t>(
            std::clamp<double>(static_cast<double>(frames) / speed, -EndlessLength, EndlessLength));
    }

    /// The input that the last `-offset` output frames stood for.
    int32_t ToInputOffset(int32_t offset) const {
        if (offset >= 0) return offset;
        int32_t left = -offset;
        double covered = 0;
        int available = index_;
        for (const int32_t advance : pastAdvances_) {
            const int frames = std::min(left, std::exchange(available, grain_));
            covered += static_cast<double>(frames) * advance / grain_;
            left -= frames;
        }
        return ClampFrames(-std::llround(covered + left * options_.speed));
    }

    void SeekInput(int32_t frame) {
        const int64_t scaled = std::llround(frame * options_.speed);
        if (!options_.scaledPositions) return Input().Seek(frame);
        Input().Seek(ClampFrames(options_.speed < 0 ? Input().GetLength() + scaled - 1 : scaled));
    }

    void Prime() {
        pastAdvances_.clear();
        // Winding back starts with the grain that leads up to the position.
        if (advance_ < 0) Input().Seek(ClampFrames(int64_t{Input().GetPosition()} - grain_));
        ReadGrain();
        std::copy_n(fresh_.begin(), continuing_.size(), continuing_.begin());
    }

    void ReadGrain() {
        Input().Read(fresh_.data(), 2 * grain_);
        index_ = 0;
        pastAdvances_.push_front(advance_);
        if (pastAdvances_.size() > RememberedGrains) pastAdvances_.pop_back();
    }

    void NextGrain() {
        std::copy_n(&fresh_[continuing_.size()], continuing_.size(), continuing_.begin());
        Input().Seek(ClampFrames(int64_t{Input().GetPosition()} - 2 * grain_ + advance_));
        StepRamp();
        ReadGrain();
    }

    void StepRamp() {
        if (rampLeft_ < 1) return;
        const auto target = static_cast<int64_t>(options_.targetSpeed * grain_);
        advance_ += static_cast<int32_t>((target - advance_) * std::min(grain_, rampLeft_) / rampLeft_);
        rampLeft_ -= grain_;
    }

    GrainSkimOptions options_;
    int grain_;        // Frames.
    int32_t advance_;  // Input frames from one grain's start to the next.
    int32_t rampLeft_;
    int index_ = 0;             // The next frame of the grain.
    std::vector<float> fresh_;  // Two grains: the second is what the next grain continues with.
    std::vector<float> continuing_;
    std::deque<int32_t> pastAdvances_;  // Newest first.
};

}  // namespace

SoundStreamRef GrainSkimTransform::Apply(const SoundStreamRef& input) {
    const uint64_t bytes = input->SampleCount(3 * GrainFrames(input->SampleRate())) * sizeof(float);
    return MakeOrSilence(bytes, [&] { return std::make_shared<GrainSkimStream>(input, options_); });
}

}  // namespace vesk
