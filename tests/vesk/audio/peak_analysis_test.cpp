#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "vesk/audio/peak_analysis.h"
#include "vesk/audio/tone.h"

namespace vesk {
namespace {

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
    // Only the peaks are kept, not the levels of all 1,024 bins.
    EXPECT_EQ(frame.levels.size(), frame.indices.size());
    const auto kept = KeptPeaks(frame);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].first, 57);  // 443.5 x 2,048 / 16,000 = 56.8
    EXPECT_NEAR(kept[0].second, 443.5, 0.5);
}

TEST(PeakAnalysis, OfTwoPeaksCloserThanThreeBinsTheWeakerGoes) {
    struct Case {
        double upper;  // Hz, a bin being 7.8125 Hz
        size_t kept;
    };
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
}

TEST(PeakAnalysis, SilenceHasNoPeaks) {
    PeakAnalysis analysis;
    ASSERT_TRUE(analysis.SetStream(MakeSampleStream(Samples(16'000, 0.0F), 1, 16'000)));
    PlainTaskContext task;
    analysis.Run(task);
    for (uint32_t frame = 0; frame < analysis.FrameCount(); ++frame) EXPECT_TRUE(analysis.Frame(frame).indices.empty());
}

}  // namespace
}  // namespace vesk
