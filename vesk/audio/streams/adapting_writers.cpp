/*
 * Puts a converting writer in front of another one, so that sound of a different rate or channel
 * count can be written to it. The two Adapt functions return the given writer itself when nothing
 * differs. Samples arrive in Store, are converted into a reused buffer and go on through Pass,
 * whose result carries the target's failure back. The rate adapter holds some input back between
 * calls, because its filter looks ahead, so its tail has to be flushed before the target is
 * finished or cut.
 */
#include "vesk/audio/adapting_writers.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "vesk/audio/streams/resampling_filter.h"

namespace vesk {
namespace {

constexpr int Taps = 15;
constexpr int CentreTap = Taps / 2;

/// Writes on into a target, and has failed when the target has.
class AdaptingWriter : public SoundWriter {
protected:
    AdaptingWriter(int sampleRate, int channels, SoundWriterRef target)
        : SoundWriter(sampleRate, channels), target_(std::move(target)) {
        if (target_->HasFailed()) Fail();
    }

    [[nodiscard]] bool Pass(const float* samples, int frames) {
        target_->Write(samples, frames);
        return !target_->HasFailed();
    }

    SoundWriter& Target() { return *target_; }
    bool Complete() override { return target_->Finish(); }

private:
    SoundWriterRef target_;
};

/// Resamples through a short polyphase filter that steps in exact fractions.
class RateAdaptingWriter final : public AdaptingWriter {
public:
    RateAdaptingWriter(int inputRate, SoundWriterRef target)
        : AdaptingWriter(inputRate, std::max(target->Channels(), 1), target) {
        // Dividing by the common divisor keeps the stepping exact. For 44100 Hz into 48000 Hz the
        // divisor is 300, which leaves 160 phases and a step of 147, so each output frame moves on
        // by 147/160 of an input frame.
        const int divisor = std::gcd(inputRate, target->SampleRate());
        phases_ = target->SampleRate() / divisor;
        step_ = inputRate / divisor;
        taps_ = DesignResamplingFilter(inputRate, target->SampleRate(), phases_, Taps);
        // What the target holds already, counted at this writer's rate through whole milliseconds.
        const int64_t milliseconds = int64_t{target->FramesWritten()} * 1000 / target->SampleRate();
        // A target at 48000 Hz that holds 24000 frames gives 500 ms, and so 22050 frames at 44100
        // Hz.
        SetFramesWritten(ClampFrames(milliseconds * inputRate / 1000));
        input_.reserve(static_cast<size_t>(Channels()) * (MaxBlockFrames + Taps + CentreTap + 1));
        output_.reserve(static_cast<size_t>(Channels()) * MaxBlockFrames);
        Restart();
    }

    // A writer dropped without being finished still passes its tail on. After Complete this does
    // nothing, as flushed_ is set by then.
    ~RateAdaptingWriter() override { Flush(); }

private:
    void Restart() {
        // Seven frames of silence stand before the first input frame, so that the filter's centre
        // tap falls on that frame for the first output and no delay is added.
        input_.assign(static_cast<size_t>(Channels()) * CentreTap, 0.0F);
        phase_ = 0;
    }

    bool Store(std::span<const float> samples) override {
        input_.insert(input_.end(), samples.begin(), samples.end());
        return Process();
    }

    bool Complete() override {
        const bool flushed = Flush();
        // The target is finished even if the tail could not be written, so the call stands before
        // the flag.
        return AdaptingWriter::Complete() && flushed;
    }

    bool CutTo(int32_t frames) override {
        // The step is zero for an input rate of zero and could not be divided by below. The flush
        // comes first so that the target holds everything written so far when it is cut.
        if (step_ == 0 || !Flush()) return false;
        // Equals frames * phases_ / step_ rounded down. With 160 phases and a step of 147, 1000
        // frames are 6 whole steps and 118 over, which gives 960 + 128 = 1088.
        const int64_t target = int64_t{frames / step_} * phases_ + int64_t{frames % step_} * phases_ / step_;
        Target().Truncate(static_cast<int32_t>(target));
        // What is written after the cut has a tail of its own, which another Flush must be able to
        // send.
        flushed_ = false;
        Restart();
        return true;
    }

    /// The tail: eight frames of silence carry the filter past the last input frame.
    bool Flush() {
        if (std::exchange(flushed_, true)) return true;
        // After N input frames from a restart, 7 + N + 8 frames have gone in, and the strict
        // comparison in Process then lets positions 0 to N - 1 through, one for each real frame.
        input_.insert(input_.end(), static_cast<size_t>(Channels()) * (CentreTap + 1), 0.0F);
        return Process();
    }

    bool Process() {
        const auto channels = static_cast<size_t>(Channels());
        const size_t available = input_.size() / channels;
        size_t position = 0;
        bool good = true;
        while (position + Taps < available) {
            // Raising the rate can give more than a block of output, so full blocks go out on the
            // way. WritePending stands first so that it still runs after a failure.
            if (output_.size() == channels * MaxBlockFrames) good = WritePending() && good;
            const float* row = &taps_[static_cast<size_t>(phase_) * Taps];
            for (size_t channel = 0; channel < channels; ++channel) {
                long double sum = 0;
                for (size_t tap = 0; tap < Taps; ++tap) {
                    sum += static_cast<long double>(row[tap]) * input_[(position + tap) * channels + channel];
                }
                output_.push_back(static_cast<float>(sum));
            }
            // The quotient is the whole input frames to move on, the remainder the next phase.
            // With a step of 147 and 160 phases, phase 0 leads to 147 on the same frame, and that
            // to 134 one frame on.
            position += static_cast<size_t>((phase_ + step_) / phases_);
            phase_ = (phase_ + step_) % phases_;
        }
        good = WritePending() && good;
        input_.erase(input_.begin(), input_.begin() + static_cast<ptrdiff_t>(position * channels));
        return good;
    }

    bool WritePending() {
        const int frames = static_cast<int>(output_.size() / static_cast<size_t>(Channels()));
        const bool good = frames == 0 || Pass(output_.data(), frames);
        output_.clear();
        return good;
    }

    int phases_ = 1;
    int step_ = 1;
    int phase_ = 0;
    bool flushed_ = false;
    std::vector<float> taps_;
    std::vector<float> input_;
    std::vector<float> output_;
};

/// Output channel k takes input channel map[k].
class ChannelAdaptingWriter final : public AdaptingWriter {
public:
    ChannelAdaptingWriter(int inputChannels, std::vector<int> map, bool averages, SoundWriterRef target)
        : AdaptingWriter(target->SampleRate(), inputChannels, target), map_(std::move(map)), averages_(averages) {
        converted_.reserve(map_.size() * MaxBlockFrames);
    }

private:
    bool Store(std::span<const float> samples) override {
        const auto channels = static_cast<size_t>(Channels());
        converted_.clear();
        for (size_t frame = 0; frame < samples.size() / channels; ++frame) {
            const float* in = &samples[frame * channels];
            if (averages_) {
                // The map is not used here; its single entry only makes the buffer one channel
                // wide.
                converted_.push_back((in[0] + in[1]) * 0.5F);
            } else {
                for (const int source : map_) converted_.push_back(in[source]);
            }
        }
        return Pass(converted_.data(), static_cast<int>(samples.size() / channels));
    }

    std::vector<int> map_;
    bool averages_;
    std::vector<float> converted_;
};

}  // namespace

SoundWriterRef AdaptWriterRate(int inputRate, const SoundWriterRef& writer) {
    if (writer->SampleRate() == inputRate) return writer;
    return std::make_shared<RateAdaptingWriter>(inputRate, writer);
}

SoundWriterRef AdaptWriterChannels(int inputChannels, const SoundWriterRef& writer) {
    const int target = writer->Channels();
    if (target == inputChannels) return writer;
    if (inputChannels == 2 && target == 1)
        return std::make_shared<ChannelAdaptingWriter>(2, std::vector{0}, true, writer);
    if (inputChannels == 1 && target == 2) {
        return std::make_shared<ChannelAdaptingWriter>(1, std::vector{0, 0}, false, writer);
    }
    if (inputChannels == 2 && target == 4) {
        return std::make_shared<ChannelAdaptingWriter>(2, std::vector{0, 1, 0, 1}, false, writer);
    }
    if (inputChannels == 2 && target == 6) {
        return std::make_shared<ChannelAdaptingWriter>(2, std::vector{0, 1, 0, 0, 0, 0}, false, writer);
    }
    // For any other pairing the given writer is left out altogether, so nothing written here
    // reaches it.
    return NewNullSoundWriter(writer->SampleRate(), inputChannels);
}

}  // namespace vesk
