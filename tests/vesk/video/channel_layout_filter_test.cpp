#include "vesk/video/channel_layout_filter.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "vesk/video/video_writer.h"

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
    // The codec library's default for each channel count: three channels are 3.0, not 2.1 with its bass speaker;
    // six are 5.1 with back speakers.
    const int defaults[] = {-1, 0, 1, 4, 6, 12, 13, 17, 22, -1};
    for (int channels = 0; channels < 10; ++channels)
        EXPECT_EQ(DefaultChannelLayoutIndex(channels), defaults[channels]) << channels;
}

TEST(ChannelLayoutFilter, LeavesTheBufferAsItWasWithoutARemixer) {
    const SoundStreamRef mono = MakeChannelLayoutFilter(CountingStereo(20000), 1, 0);
    EXPECT_EQ(mono->Channels(), 1);
    std::vector<float> samples(20000, 7.0F);
    mono->Read(samples.data(), 20000);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 7.0F), 20000);

    // No sound at all is silence; a failed source is passed through.
    EXPECT_EQ(MakeChannelLayoutFilter(SoundStreamRef(), 1, 0), GetSilentStream());

    // A layout without a mask: never ready, the input's channel count, however a remixer would answer.
    const SoundStreamRef unknown = MakeChannelLayoutFilter(
        CountingStereo(100), 1, 27, [](uint64_t, uint64_t, int) { return std::make_unique<SwappingRemixer>(9); });
    EXPECT_EQ(unknown->Channels(), 2);
    std::vector<float> same(200, 7.0F);
    unknown->Read(same.data(), 100);
    EXPECT_EQ(std::count(same.begin(), same.end(), 7.0F), 200);
}

TEST(ChannelLayoutFilter, UsesTheRemixerAndEndsTheReadWhereItFails) {
    const SoundStreamRef swapped = MakeChannelLayoutFilter(
        CountingStereo(40000), 1, 1, [](uint64_t, uint64_t, int) { return std::make_unique<SwappingRemixer>(1); });
    std::vector<float> samples(2 * 20000, 7.0F);
    swapped->Read(samples.data(), 20000);
    EXPECT_FLOAT_EQ(samples[2 * 10], -0.01F);  // Swapped in the first block.
    // The second block failed: it and the rest of the read left as they were.
    EXPECT_EQ(std::count(samples.begin() + 2 * 8192, samples.end(), 7.0F), 2 * (20000 - 8192));
    // The next read remixes again.
    std::vector<float> next(2 * 100, 7.0F);
    swapped->Read(next.data(), 100);
    EXPECT_EQ(std::count(next.begin(), next.end(), 7.0F), 0);
}

TEST(ChannelLayoutFilter, GivesTheSoundTheWritersRateAndChannels) {
    // A remixer that marks its output, so that it shows where the codec library remixed.
    struct Request {
        uint64_t from = 0, to = 0;
        int rate = 0;
    };
    struct MarkingRemixer final : ChannelRemixer {
        int channels;
        explicit MarkingRemixer(int count) : channels(count) {}
        bool Remix(const float*, int frames, float* output) override {
            std::fill_n(output, frames * channels, 0.25F);
            return true;
        }
    };
    const struct {
        int inRate, inChannels, outRate, outChannels, layoutIndex;
        bool library;
        Request remixed;  // Nothing asked of the library when `from` is 0.
    } cases[] = {
        {44100, 2, 44100, 1, -1, true, {3, 4, 44100}},
        {48000, 1, 44100, 2, -1, true, {4, 3, 44100}},
        {44100, 2, 44100, 1, 26, true, {0x60000000, 4, 44100}},  // The stream's own layout, named by the caller.
        {48000, 1, 44100, 2, -1, false, {}},                     // Without the library: repeated plainly.
        {44100, 2, 48000, 2, -1, true, {}},                      // Only resampled.
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.inRate << " " << test.inChannels << " > " << test.outRate << " "
                                        << test.outChannels << " layout " << test.layoutIndex);
        Request asked;
        const ChannelRemixerFactory remixers = [&](uint64_t from, uint64_t to, int rate) {
            asked = {from, to, rate};
            return std::make_unique<MarkingRemixer>(ChannelCountOfLayout(to));
        };
        Samples samples(size_t(4000 * test.inChannels), 0.5F);
        SoundStreamRef audio = MakeSampleStream(samples, test.inChannels, test.inRate);
        ConvertForSoundWriter(audio, test.outRate, test.outChannels, test.layoutIndex,
                              test.library ? remixers : ChannelRemixerFactory());
        EXPECT_EQ(audio->SampleRate(), test.outRate);
        EXPECT_EQ(audio->Channels(), test.outChannels);
        EXPECT_LE(audio->Scale(), FullScale) << "limited to full scale";
        EXPECT_EQ(asked.from, test.remixed.from);
        EXPECT_EQ(asked.to, test.remixed.to);
        EXPECT_EQ(asked.rate, test.remixed.rate);
        const Samples read = ReadFrames(audio, 1000);
        ASSERT_EQ(read.size(), size_t(1000 * test.outChannels));
        EXPECT_NEAR(read[500], test.remixed.from != 0 ? 0.25F : 0.5F, 0.01F);
    }
}

}  // namespace
}  // namespace vesk
