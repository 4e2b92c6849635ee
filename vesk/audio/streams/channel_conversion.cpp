#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

/// One row for each output channel, holding the weight of each input channel.
using MixMatrix = std::vector<std::vector<float>>;

constexpr float Minus3Db = 0.70794576F;

/// Without a left stream the join plays at the common rate.
int JoinRate(const SoundStreamRef& left) {
    return left == GetSilentStream() ? DefaultSampleRate : left->SampleRate();
}

MixMatrix ChooseMatrix(int inputs, int outputs) {
    constexpr float H = 0.5F;
    constexpr float R = Minus3Db;
    // Front left and right, centre, low frequency, back left and right, side left and right.
    static const std::vector<MixMatrix> downmixes = {
        {{H, H, R, H, H * R, H * R}},
        {{H, H, R, H, H * R, H * R, H * H, H * H}},
        {{H, 0, H, 0}, {0, H, 0, H}},
        {{1, 0, R, H, R, 0}, {0, 1, R, H, 0, R}},
        {{1, 0, R, H, R, 0, H, 0}, {0, 1, R, H, 0, R, 0, H}},
        {{1, 0, 0, 0, 0, 0, 0, 0},
         {0, 1, 0, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 0, 0, 0, 0},
         {0, 0, 0, 1, 0, 0, 0, 0},
         {0, 0, 0, 0, R, 0, R, 0},
         {0, 0, 0, 0, 0, R, 0, R}},
    };
    for (const MixMatrix& matrix : downmixes) {
        if (std::ssize(matrix) == outputs && std::ssize(matrix.front()) == inputs) return matrix;
    }
    MixMatrix matrix(outputs, std::vector<float>(inputs, outputs == 1 ? 1.0F : 0.0F));
    for (int output = 0; output < outputs; ++output) matrix[output][output % inputs] = 1;
    return matrix;
}

/// The most by which the matrix can raise a peak.
float LargestGain(const MixMatrix& matrix) {
    float gain = 0;
    for (const auto& row : matrix) gain = std::max(gain, std::accumulate(row.begin(), row.end(), 0.0F));
    return gain;
}

class ChannelMixer : public SoundFilter {
public:
    ChannelMixer(const SoundStreamRef& input, const MixMatrix& matrix)
        : SoundFilter(input, InputRate(input), static_cast<int>(matrix.size()),
                      std::min(input->Scale() * LargestGain(matrix), UnknownScale)),
          matrix_(matrix),
          block_(NewInputBlock()) {}

    void Read(float* buffer, int frames) override {
        Input().Read(block_.data(), frames);
        for (int frame = 0; frame < frames; ++frame) {
            const float* source = &block_[Input().SampleCount(frame)];
            for (const auto& row : matrix_) {
                // Each product is formed in double too, so only the finished sum is rounded to float.
                *buffer++ = static_cast<float>(std::inner_product(
                    row.begin(), row.end(), source, 0.0, std::plus<>(),
                    [](float weight, float sample) { return static_cast<double>(weight) * sample; }));
            }
        }
    }

private:
    MixMatrix matrix_;
    std::vector<float> block_;
};

class StereoJoin : public SoundStream {
public:
    StereoJoin(const SoundStreamRef& left, const SoundStreamRef& right)
        : SoundStream(JoinRate(left), 2, std::max(left->Scale(), right->Scale())), left_(left), right_(right) {
        if (!left->IsGood() && !right->IsGood()) SetStatus(StreamStatus::BadInput);
    }

    void Read(float* buffer, int frames) override {
        ReadChannel(*left_, buffer, frames);
        ReadChannel(*right_, buffer + 1, frames);
    }
    int32_t GetPosition() override { return left_->GetPosition(); }
    int32_t GetLength() override { return left_->GetLength(); }
    void Seek(int32_t frame) override {
        left_->Seek(frame);
        right_->Seek(frame);
    }

private:
    // A source that has failed is still read, so that it moves on with the join; it keeps its own channels, as a
    // failed stream is not converted, and is heard as silence.
    void ReadChannel(SoundStream& source, float* target, int frames) {
        source.Read(block_.data(), frames);
        const bool isGood = source.IsGood();
        for (int frame = 0; frame < frames; ++frame)
            target[SampleCount(frame)] = isGood ? block_[source.SampleCount(frame)] : 0.0F;
    }

    SoundStreamRef left_;
    SoundStreamRef right_;
    std::vector<float> block_ =
        std::vector<float>(std::max(left_->SampleCount(MaxBlockFrames), right_->SampleCount(MaxBlockFrames)));
};

}  // namespace

SoundStreamRef ChannelConverter::Apply(const SoundStreamRef& input) {
    const int channels = targetChannels_;
    if (!input->IsGood() || channels < 1 || channels == input->Channels()) return input;
    const int inputs = input->Channels();
    const int outputs = std::min(channels, MaxChannels);
    return MakeOrSilence(uint64_t{MaxBlockFrames + MaxChannels} * static_cast<uint32_t>(inputs) * sizeof(float),
                         [&] { return std::make_shared<ChannelMixer>(input, ChooseMatrix(inputs, outputs)); });
}

void ConvertSoundFormat(SoundStreamRef& stream, int sampleRate, int channels) {
    if (channels < stream->Channels()) stream = ChannelConverter(channels).Apply(stream);
    stream = ChannelConverter(channels).Apply(RateConverter(sampleRate).Apply(stream));
}

SoundStreamRef MakeStereoJoin(const SoundStreamRef& left, const SoundStreamRef& right) {
    ChannelConverter mono(1);
    const SoundStreamRef monoLeft = mono.Apply(left);
    const SoundStreamRef monoRight = RateConverter(JoinRate(left)).Apply(mono.Apply(right));
    return MakeOrSilence(
        sizeof(StereoJoin) +
            std::max(monoLeft->SampleCount(MaxBlockFrames), monoRight->SampleCount(MaxBlockFrames)) * sizeof(float),
        [&] { return std::make_shared<StereoJoin>(monoLeft, monoRight); });
}

}  // namespace vesk
