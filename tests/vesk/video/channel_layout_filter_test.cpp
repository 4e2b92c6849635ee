#include "vesk/video/channel_layout_filter.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"

namespace vesk {
namespace {

// Stereo frames whose left channel counts up and whose right is minus that.
SoundStreamRef CountingStereo(int frames) {
    Samples samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<float>(i % 1000) / 1000);
        samples.push_back(-static_cast<float>(i % 1000) / 1000);
    }
    return MakeSampleStream(samples, 2);
}

// Swaps the two channels, and fails after `blocks` blocks.
class SwappingRemixer final : public ChannelRemixer {
public:
    explicit SwappingRemixer(int blocks) : blocks_(blocks) {}
    bool Remix(const float* input, int frames, float* output) override {
        if (blocks_-- == 0) {
            return false;
        }
        for (int i = 0; i < frames; ++i) {
            output[2 * i] = input[2 * i + 1];
            output[2 * i + 1] = input[2 * i];
        }
        return true;
    }

private:
    int blocks_;
};

TEST(ChannelLayoutFilter, NamesLayoutsByIndex) {
    EXPECT_EQ(ChannelLayoutIndexOf(3), 1);
    EXPECT_EQ(ChannelLayoutIndexOf(3, 1), -1);
    EXPECT_EQ(ChannelLayoutIndexOf(5), -1);
    EXPECT_EQ(ChannelLayoutOfIndex(27), 0u);
    EXPECT_EQ(ChannelCountOfLayout(ChannelLayoutOfIndex(11)), 6);
}

TEST(ChannelLayoutFilter, MixesPlainlyWithoutARemixerInsteadOfLeavingTheBufferAsItWas) {
    const SoundStreamRef mono = MakeChannelLayoutFilter(CountingStereo(20000), 1, 0);
    EXPECT_EQ(mono->Channels(), 1);
    // One read beyond the largest block.
    std::vector<float> samples(20000, 7.0F);
    mono->Read(samples.data(), 20000);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 7.0F), 0);
    EXPECT_NEAR(samples[500], 0.0F, 1e-6);  // Left and right cancel.

    const SoundStreamRef unknown = MakeChannelLayoutFilter(CountingStereo(100), 1, 27);
    EXPECT_EQ(unknown->Channels(), 2);
    const Samples same = ReadFrames(unknown, 100);
    EXPECT_FLOAT_EQ(same[2 * 50], 0.05F);
}

TEST(ChannelLayoutFilter, UsesTheRemixerAndGoesOnPlainlyWhenItFails) {
    const SoundStreamRef swapped = MakeChannelLayoutFilter(
        CountingStereo(20000), 1, 1, [](uint64_t, uint64_t, int) { return std::make_unique<SwappingRemixer>(1); });
    std::vector<float> samples(2 * 20000, 7.0F);
    swapped->Read(samples.data(), 20000);
    EXPECT_FLOAT_EQ(samples[2 * 10], -0.01F);           // Swapped in the first block.
    EXPECT_FLOAT_EQ(samples[2 * (8192 + 10)], 0.202F);  // The second block, mixed plainly after the failure.
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 7.0F), 0);
}

}  // namespace
}  // namespace vesk
