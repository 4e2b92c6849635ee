#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "vesk/audio/speed_stream.h"
#include "vesk/audio/tone.h"

namespace vesk {
namespace {

/// Everything the stream gives until its position reaches its length, mono.
Samples PlayToEnd(const SoundStreamRef& stream) {
    Samples out;
    Samples block(1024);
    while (stream->GetPosition() < stream->GetLength() && out.size() < 20'000'000) {
        stream->Read(block.data(), 1024);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(SpeedStream, KeepsThePitchAndScalesTheDuration) {
    struct Case {
        int rate;
        double speed;
    };
    // 0.5 is the slider's half speed; 6 reads more than half a window per hop.
    for (const Case c : {Case{16'000, 0.5}, Case{16'000, 1.5}, Case{44'100, 0.5}, Case{44'100, 6.0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at speed " << c.speed);
        const SoundStreamRef tone = MakeTone({.sampleRate = c.rate, .milliseconds = 2000});
        const SoundStreamRef stream = MakeSpeedStream(tone, {.speed = c.speed});
        ASSERT_TRUE(stream->IsGood());
        const Samples out = PlayToEnd(stream);
        EXPECT_NEAR(out.size() / (2.0 * c.rate), 1 / c.speed, 0.05 / c.speed + 0.03);
        // The middle, away from the fade-in of the first window and the silence after the tone.
        const std::span<const float> middle(out.data() + out.size() / 4, out.size() / 2);
        const double level = AmplitudeAt(middle, 440, c.rate);
        // Within 3 dB: the output gain grows a little with the input hop.
        EXPECT_GT(level, 0.18);
        EXPECT_LT(level, 0.36);
        EXPECT_LT(AmplitudeAt(middle, 440 * c.speed, c.rate), level / 10);
    }
}

TEST(SpeedStream, KeepsAConstantOffset) {
    // An offset from zero that the recording has comes out as it went in.
    for (const double speed : {0.5, 1.0, 1.5}) {
        const SoundStreamRef offset = MakeSampleStream(Samples(16'000, 0.25F), 1, 16'000);
        const Samples out = ReadFrames(MakeSpeedStream(offset, {.speed = speed}), 8'000);
        double sum = 0;
        for (size_t at = 4'000; at < 8'000; ++at) sum += out[at];
        EXPECT_NEAR(sum / 4'000, 0.25, 0.03) << speed;
    }
}

double MeanOf(const Samples& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t at = from; at < to; ++at) sum += samples[at];
    return sum / static_cast<double>(to - from);
}

TEST(SpeedStream, ChoosesItsWayByTheSpeed) {
    // In output time a second at 44,100 Hz lasts 44,100 / 8 frames through the vocoder, 44,100 / 8.01 through the
    // grain skimmer.
    for (const auto& [speed, length] : {std::pair{8.0, 5'512}, std::pair{8.01, 5'505}}) {
        const SoundStreamRef tone = MakeTone({.sampleRate = 44'100, .milliseconds = 1000});
        EXPECT_EQ(MakeSpeedStream(tone, {.speed = speed, .outputTime = true})->GetLength(), length) << speed;
    }
    // Backwards at normal speed: a recording that sounds first and is silent after plays silence first.
    Samples halves(16'000, 0.0F);
    std::fill(halves.begin(), halves.begin() + 8'000, 0.25F);
    const SoundStreamRef backwards = MakeSpeedStream(MakeSampleStream(halves, 1, 16'000), {.speed = -1});
    backwards->Seek(0);
    const Samples out = ReadFrames(backwards, 16'000);
    EXPECT_NEAR(MeanOf(out, 1'000, 6'000), 0, 0.03);
    EXPECT_NEAR(MeanOf(out, 10'000, 15'000), 0.25, 0.03);
}

TEST(SpeedStream, SpeedZeroAndSeeksStayWithinTheInput) {
    const SoundStreamRef still = MakeSpeedStream(MakeTone({.sampleRate = 16'000}), {.speed = 0});
    const Samples out = ReadFrames(still, 16'000);
    EXPECT_TRUE(std::ranges::all_of(out, [](float sample) { return std::isfinite(sample) && std::abs(sample) < 1; }));
    EXPECT_GT(still->GetPosition(), 0);  // it crawls, one frame a hop

    // Before the first read the position lags the input by half a window (1,024 frames at 44,100 Hz); a seek
    // primes the stream, reading the input half a window ahead of the frame sought.
    const SoundStreamRef tone = MakeTone({.sampleRate = 44'100, .milliseconds = 1000});
    tone->Seek(10'000);
    const SoundStreamRef stream = MakeSpeedStream(tone, {.speed = 0.5});
    EXPECT_EQ(stream->GetPosition(), 8'976);
    stream->Seek(10'000);
    EXPECT_EQ(tone->GetPosition(), 11'024);
    EXPECT_EQ(stream->GetPosition(), 10'000);
    EXPECT_EQ(MakeSpeedStream(MakeTone({.sampleRate = 44'100}), {.speed = 0.5})->GetPosition(), 0);
    // Above half a window per hop, a seek close to the start still centres the first window on the frame sought.
    for (const double speed : {6.0, 8.0}) {
        const SoundStreamRef fast = MakeSpeedStream(MakeTone({.sampleRate = 44'100}), {.speed = speed});
        for (const int32_t frame : {0, 100, 40'000}) {
            fast->Seek(frame);
            EXPECT_EQ(fast->GetPosition(), frame) << speed;
        }
    }
    const SoundStreamRef timed =
        MakeSpeedStream(MakeTone({.sampleRate = 44'100, .milliseconds = 1000}), {.speed = 0.5, .outputTime = true});
    EXPECT_EQ(timed->GetLength(), 88'200);
}

// Five seconds of input at this rate and channel count are far more than any machine has.
TEST(SpeedStream, AnInputBufferThatCannotBeHadGivesItsOwnStatus) {
    const SoundStreamRef wide = MakeSampleStream(Samples(255), 255, 20'000'000);
    ASSERT_TRUE(wide->IsGood());
    const SoundStreamRef stream = MakeSpeedStream(wide, {.speed = 0.5});
    EXPECT_EQ(stream->Status(), StreamStatus::NoMemory);
    EXPECT_EQ(stream->Channels(), 255);
    EXPECT_EQ(stream->SampleRate(), 20'000'000);

    // Its buffers take at most half of the free physical memory: about 2 MB for five seconds of two channels.
    const SoundStreamRef stereo = MakeSampleStream(Samples(2), 2);
    {
        const ScopedAvailablePhysicalMemory memory({3'000'000});
        EXPECT_EQ(MakeSpeedStream(stereo, {.speed = 0.5})->Status(), StreamStatus::NoMemory);
    }
    const ScopedAvailablePhysicalMemory memory({5'000'000});
    EXPECT_TRUE(MakeSpeedStream(stereo, {.speed = 0.5})->IsGood());
}

}  // namespace
}  // namespace vesk
