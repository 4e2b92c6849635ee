/*
 * Checks the peak analysis of sound against synthetic streams whose spectrum can be worked out by
 * hand. SetStream fixes the number of bins and frames from the sample rate and length, Run then
 * fills the frames before it returns, and Frame gives the notes of one of them. Most inputs are
 * sampled at 16,000 Hz, where the transform spans 2,048 samples and bins lie 7.8125 Hz apart, so a
 * tone of 1,000 Hz falls exactly on bin 128. The tests about sizes, memory and frames not yet
 * analysed stop after SetStream and never call Run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "vesk/audio/peak_analysis.h"
#include "vesk/audio/tone.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

// Pairs the bin of each surviving peak with its frequency. The two lists run in parallel, and a
// peak that lost to a stronger neighbour keeps its place with a negative bin, so such entries are
// skipped here rather than being absent.
std::vector<std::pair<int, float>> KeptPeaks(const FrameNotes& frame) {
    std::vector<std::pair<int, float>> kept;
    for (size_t j = 0; j < frame.indices.size(); ++j) {
        if (frame.indices[j] >= 0) kept.emplace_back(frame.indices[j], frame.frequencies[j]);
    }
    return kept;
}

TEST(PeakAnalysis, FindsATonesFrequencyFromThePhaseAndKeepsOnlyPeaks) {
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeTone({.sampleRate = 16'000, .frequency = 443.5, .milliseconds = 10'000})));
    EXPECT_EQ(analysis.BinCount(), 1024U);
    EXPECT_EQ(analysis.FrameCount(), 624U);
    PlainTaskContext task;
    analysis.Run(task);
    EXPECT_TRUE(analysis.IsFinished());
    EXPECT_EQ(analysis.Progress(), 100);
    const FrameNotes& frame = analysis.Frame(300);
    // The frame holds the magnitude of every bin, whole numbers, and the tone's bin stands out.
    ASSERT_EQ(frame.levels.size(), 1024U);
    const auto kept = KeptPeaks(frame);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].first, 57);  // 443.5 x 2,048 / 16,000 = 56.8
    // The centre of bin 57 is 57 x 7.8125 = 445.3 Hz, 1.8 Hz off the tone, so reporting the bin's
    // centre would fail this tolerance. The frequency has to be refined within the bin.
    EXPECT_NEAR(kept[0].second, 443.5, 0.5);
    EXPECT_EQ(std::ranges::max_element(frame.levels) - frame.levels.begin(), 57);
    // Bin 56 is no peak, yet it keeps its level: dropping bins from the peak lists must not clear
    // them in the levels.
    EXPECT_GT(frame.levels[56], 0.0F);
    for (const float level : frame.levels) EXPECT_EQ(level, std::trunc(level));
}

TEST(PeakAnalysis, OfTwoPeaksCloserThanThreeBinsTheWeakerGoes) {
    struct Case {
        double upper;  // Hz, a bin being 7.8125 Hz
        size_t kept;
    };
    // The upper tone lies at bin 130 or 132, two or four bins above the stronger one at 128, so
    // the limit of three bins falls between the cases.
    for (const Case c : {Case{1000 + 2 * 7.8125, 1}, Case{1000 + 4 * 7.8125, 2}}) {
        Samples samples(16'000);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / 16'000;
            samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 1000 * t) +
                                            0.1 * std::sin(2 * std::numbers::pi * c.upper * t));
        }
        PeakAnalysis analysis;
        ASSERT_TRUE(analysis.SetStream(MakeSampleStream(samples, 1, 16'000)));
        PlainTaskContext task;
        analysis.Run(task);
        const auto kept = KeptPeaks(analysis.Frame(20));
        ASSERT_EQ(kept.size(), c.kept) << c.upper;
        EXPECT_EQ(kept[0].first, 128);
        EXPECT_NEAR(kept[0].second, 1000, 1);
    }

    // Peaks at bins 100, 102 and 104, each weaker than the one below: 102 goes beside 100, and once gone it takes
    // nothing with it, so 104 stays.
    Samples chain(16'000);
    for (size_t i = 0; i < chain.size(); ++i) {
        const double turn = 2 * std::numbers::pi * 7.8125 * static_cast<double>(i) / 16'000;
        chain[i] = static_cast<float>(std::sin(100 * turn) + 0.6 * std::sin(102 * turn) +
                                      0.3 * std::sin(104 * turn + std::numbers::pi / 2));
    }
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeSampleStream(chain, 1, 16'000)));
    PlainTaskContext task;
    analysis.Run(task);
    const FrameNotes& frame = analysis.Frame(20);
    const auto closeBy = [&](int16_t bin) { return bin >= 95 && bin <= 110; };
    std::vector<int16_t> found;
    // Peaks elsewhere in the spectrum are ignored, but a dropped mark is collected wherever it
    // stands, because -1 no longer tells its bin. The expected list therefore also requires that
    // no other peak of the frame was dropped.
    std::ranges::copy_if(frame.indices, std::back_inserter(found),
                         [&](int16_t bin) { return bin < 0 || closeBy(bin); });
    EXPECT_EQ(found, (std::vector<int16_t>{100, -1, 104}));
}

TEST(PeakAnalysis, TheTransformCoversAFifteenthOfASecondWithinItsLimits) {
    struct Case {
        int sampleRate;
        int frames;
        uint32_t binCount;
        uint32_t frameCount;
    };
    // The transform, twice the bin count, is the smallest power of two that holds a fifteenth of a
    // second, kept between 32 and 32,768 samples: 44,100 / 15 = 2,940 gives 4,096, hence 2,048
    // bins. A rate of 15,361 is just past 15 x 1,024 and so needs 2,048 samples. The frame counts
    // are four for each whole run of BinCount samples, and at least one: 44,100 / 2,048 gives 21
    // runs, hence 84 frames.
    for (const Case c : {Case{16'000, 16'000, 1024, 60}, Case{44'100, 44'100, 2048, 84}, Case{8'000, 8'000, 512, 60},
                         Case{15'361, 15'361, 1024, 60}, Case{100, 100, 16, 24}, Case{1'000'000, 10, 16'384, 1}}) {
        PeakAnalysis analysis;
        // Silence will do, as only the sizes set by SetStream are looked at.
        ASSERT_TRUE(analysis.SetStream(MakeSampleStream(Samples(c.frames), 1, c.sampleRate)));
        EXPECT_EQ(analysis.BinCount(), c.binCount) << c.sampleRate;
        EXPECT_EQ(analysis.FrameCount(), c.frameCount) << c.sampleRate;
    }
}

// Bins are 7.8125 Hz apart at 16 kHz; tones on a bin's centre have their peak there.
Samples TonesOnBins(std::span<const int> bins, double amplitude) {
    Samples samples(16'000);
    for (size_t i = 0; i < samples.size(); ++i) {
        double sum = 0;
        for (const int bin : bins)
            sum += std::sin(2 * std::numbers::pi * bin * 7.8125 * static_cast<double>(i) / 16'000);
        // The amplitude applies to each tone, not to their sum, and nothing is clipped: float
        // samples may go beyond full scale, which the loud cases rely on.
        samples[i] = static_cast<float>(amplitude * sum);
    }
    return samples;
}

TEST(PeakAnalysis, KeepsTheHundredLowestPeaksAndHoldsLevelsAtFullScale) {
    // The return type is deduced as a value, so the notes are copied out before the local analysis
    // is destroyed. ASSERT_TRUE cannot be used in here, since it returns without a value.
    const auto analyse = [](const Samples& samples) {
        PeakAnalysis analysis;
        EXPECT_TRUE(analysis.SetStream(MakeSampleStream(samples, 1, 16'000)));
        PlainTaskContext task;
        analysis.Run(task);
        return analysis.Frame(20);
    };
    std::vector<int> comb;
    // This makes 150 tones, five bins apart so that none drops its neighbour. The first hundred
    // end at bin 5 x 100 = 500, which shows that the limit cuts off the highest peaks.
    for (int bin = 5; bin <= 750; bin += 5) comb.push_back(bin);
    const FrameNotes many = analyse(TonesOnBins(comb, 0.03));
    ASSERT_EQ(many.indices.size(), MostPeaksPerFrame);
    EXPECT_EQ(many.indices.front(), 5);
    EXPECT_EQ(many.indices.back(), 500);

    // Four times full scale: the peak bin is held at 65,535 and its neighbours stay below nine tenths of it.
    const FrameNotes loud = analyse(TonesOnBins(std::array{128}, 4));
    ASSERT_EQ(loud.indices, std::vector<int16_t>{128});
    EXPECT_EQ(loud.levels.at(128), 65'535);
    // Ten times: the neighbours are held at full scale too, and a plateau is no peak.
    EXPECT_TRUE(analyse(TonesOnBins(std::array{128}, 10)).indices.empty());
}

TEST(PeakAnalysis, SilenceHasNoPeaks) {
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeSampleStream(Samples(16'000, 0.0F), 1, 16'000)));
    PlainTaskContext task;
    analysis.Run(task);
    for (uint32_t frame = 0; frame < analysis.FrameCount(); ++frame) EXPECT_TRUE(analysis.Frame(frame).indices.empty());
}

TEST(PeakAnalysis, AFrameNotYetAnalysedHoldsSilentLevelsOfEveryBin) {
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeTone({.sampleRate = 16'000, .frequency = 440, .milliseconds = 1000})));
    // The first and the last frame can be read as soon as the stream is set, with levels already
    // at full size.
    for (const uint32_t frame : {0U, analysis.FrameCount() - 1}) {
        EXPECT_EQ(analysis.Frame(frame).levels, std::vector<float>(1024, 0.0F));
        EXPECT_TRUE(analysis.Frame(frame).indices.empty());
    }
}

TEST(PeakAnalysis, FramesOfMoreThanAMillionBytesTakeAtMostHalfTheFreePhysicalMemory) {
    // 624 frames of 1,024 levels: some 2.6 million bytes.
    const SoundStreamRef tone = MakeTone({.sampleRate = 16'000, .frequency = 440, .milliseconds = 10'000});
    PeakAnalysis analysis;
    {
        // Half of 4,000,000 bytes is less than the 624 x 1,024 x 4 = 2,555,904 needed, while half
        // of the 8,000,000 below is enough. The block ends this setting before the next one is
        // made.
        const ScopedAvailablePhysicalMemory memory({4'000'000});
        EXPECT_FALSE(analysis.SetStream(tone));
        EXPECT_EQ(analysis.FrameCount(), 0U);
        EXPECT_FALSE(analysis.Start());
    }
    const ScopedAvailablePhysicalMemory memory({8'000'000});
    // The same object takes the same stream after the refusal, so a failed SetStream must leave it
    // usable.
    EXPECT_TRUE(analysis.SetStream(tone));
    EXPECT_EQ(analysis.FrameCount(), 624U);
}

TEST(PeakAnalysis, TakesTheFirstSamplesOfAStereoWindowAsTheStreamInterleavesThem) {
    // A 1,000 Hz tone on the left and silence on the right: read interleaved at 16,000 samples a second, every
    // other sample is zero, so the tone shows at bin 64 (500 Hz) rather than at its own bin 128.
    Samples samples(2 * 16'000);
    for (size_t i = 0; i < 16'000; ++i) {
        samples[2 * i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 16'000));
    }
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeSampleStream(samples, 2, 16'000)));
    PlainTaskContext task;
    analysis.Run(task);
    const FrameNotes& frame = analysis.Frame(10);
    ASSERT_EQ(frame.levels.size(), 1024U);
    // The search stops at bin 512 because the zeros between the samples mirror the tone about the
    // middle of the spectrum, giving an equally strong image at bin 1,024 - 64 = 960.
    EXPECT_EQ(std::max_element(frame.levels.begin(), frame.levels.begin() + 512) - frame.levels.begin(), 64);
    EXPECT_LT(frame.levels[128], frame.levels[64] / 100);
}

}  // namespace
}  // namespace vesk
