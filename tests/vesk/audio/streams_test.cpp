#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <thread>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/cross_fade.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/grain_skim.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/loops.h"
#include "vesk/audio/metronome.h"
#include "vesk/audio/playback_mixer.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/audio/sequence_stream.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/sound_transform.h"
#include "vesk/audio/spectrum.h"
#include "vesk/audio/speed_stream.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/streams/resampling_filter.h"
#include "vesk/audio/tone.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

SoundStreamRef Constant(float value, int frames) {
    return MakeSampleStream(Samples(frames, value));
}

TEST(SoundStreams, AFailedSourceShowsThroughItsFiltersAndReadsAsSilence) {
    const SoundStreamRef impossible = MakeTone({.sampleRate = 0});
    EXPECT_EQ(impossible->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(impossible->SampleRate(), DefaultSampleRate);
    const SoundStreamRef gained = MakeGainStream(MakeStatusStream(StreamStatus::CannotRead), 2);
    EXPECT_EQ(gained->Status(), StreamStatus::BadInput);
    EXPECT_EQ(ReadFrames(gained, 3), Samples(3, 0.0F));
    EXPECT_EQ(ReadFrames(impossible, 2), Samples(2, 0.0F));
    // Silence at an impossible rate lasts as long at the common one.
    const SoundStreamRef silence = MakeSilenceStream(1500, 0);
    EXPECT_EQ(silence->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(silence->GetLength(), 66'150);
    EXPECT_EQ(ReadFrames(silence, 2), Samples(4, 0.0F));

    // A filter without an input works at the common rate, not at the silent stream's.
    const SoundStreamRef alone = MakeGainStream(SoundStreamRef(), 0.5);
    EXPECT_EQ(alone->Status(), StreamStatus::BadInput);
    EXPECT_EQ(alone->SampleRate(), DefaultSampleRate);
    EXPECT_EQ(alone->Channels(), 1);
    EXPECT_EQ(MakeReverseStream(SoundStreamRef())->SampleRate(), DefaultSampleRate);
}

TEST(SoundStreams, ReadsPastTheEndAsSilenceAndKeepCounting) {
    Samples data(40 * 3, 0.5F);
    const SoundStreamRef stream = MakeSampleStream(data, 3);
    const Samples read = ReadFrames(stream, 100);
    ASSERT_EQ(read.size(), 300U);
    EXPECT_EQ(Samples(read.begin(), read.begin() + 120), data);
    EXPECT_EQ(Samples(read.begin() + 120, read.end()), Samples(180, 0.0F));
    EXPECT_EQ(stream->GetPosition() - stream->GetLength(), 60);

    int32_t value = 7;
    EXPECT_FALSE(stream->Control(StreamControl::GetLatency, value));
    EXPECT_EQ(value, 7);

    // However often the silent stream is let go, it stays the same usable stream.
    for (int i = 0; i < 3; ++i) {
        SoundStreamRef held = GetSilentStream();
        held.Reset();
        const SoundStreamRef& same = held;
        held = same;
    }
    EXPECT_EQ(GetSilentStream()->Status(), StreamStatus::Nothing);
    EXPECT_EQ(GetSilentStream()->SampleRate(), 11'025);
    EXPECT_EQ(ReadFrames(GetSilentStream(), 4), Samples(4, 0.0F));
}

// Plays a constant until it fails part way, as a plug-in can, and then reads silence and moves on as a stream must.
class FailingStream final : public SoundStream {
public:
    FailingStream(int channels, int32_t length, int32_t failsAt)
        : SoundStream(DefaultSampleRate, channels, 1), length_(length), failsAt_(failsAt) {}
    void Read(float* buffer, int frames) override {
        if (position_ >= failsAt_) SetStatus(StreamStatus::PluginFailed);
        std::fill_n(buffer, SampleCount(frames), IsGood() ? 0.25F : 0.0F);
        position_ += frames;
    }
    int32_t GetPosition() override { return position_; }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override { position_ = frame; }

private:
    int32_t length_;
    int32_t failsAt_;
    int32_t position_ = 0;
};

TEST(SoundStreams, AChainWhoseSourceFailsWhileReadStillReachesItsEnd) {
    const auto failing = [](int channels = 1) { return std::make_shared<FailingStream>(channels, 30'000, 10'000); };
    const std::pair<const char*, std::function<SoundStreamRef()>> chains[] = {
        {"resampler", [&] { return RateConverter(48'000).Apply(failing()); }},
        {"two stages", [&] { return RateConverter(8000).Apply(failing()); }},
        {"speed", [&] { return MakeSpeedStream(failing(), {.speed = 1.5, .outputTime = true}); }},
        {"join, left fails", [&] { return MakeStereoJoin(failing(), Constant(0.5F, 30'000)); }},
        {"join, stereo left fails", [&] { return MakeStereoJoin(failing(2), Constant(0.5F, 30'000)); }},
        {"join, right fails", [&] { return MakeStereoJoin(Constant(0.5F, 30'000), failing()); }},
    };
    for (const auto& [name, make] : chains) {
        const SoundStreamRef chain = make();
        std::vector<float> block(chain->SampleCount(1000));
        int reads = 0;
        for (; chain->FramesLeft() > 0 && reads < 1000; ++reads) {
            const int32_t before = chain->GetPosition();
            chain->Read(block.data(), 1000);
            ASSERT_GT(chain->GetPosition(), before) << name;
        }
        EXPECT_LT(reads, 1000) << name;
    }

    // A filter's status follows its input, so an export through a source that fails part way says it failed.
    const SoundStreamRef gained = MakeGainStream(failing(), 0.5);
    EXPECT_TRUE(gained->IsGood());
    TempFolder folder;
    RecordingTask task;
    const SoundWriterRef writer = CreateWavWriter(16, folder.Path(L"out.wav"), 1, DefaultSampleRate);
    EXPECT_EQ(RunAudioProcessingJob(task, {.input = gained, .writer = writer}), TaskResult::Failed);
    EXPECT_EQ(gained->Status(), StreamStatus::BadInput);
}

TEST(SoundStreams, CountMillisecondsInWholeFramesWithoutOverflow) {
    struct Case {
        int32_t milliseconds;
        int rate;
        int32_t frames;
    };
    for (const Case c : {Case{2500, 44'100, 110'250}, Case{2500, 0, 0}, Case{999, 44'100, 44'055},
                         Case{EndlessLength, 1000, EndlessLength}, Case{-1500, 3, -4}}) {
        EXPECT_EQ(MillisecondsToSamples(c.milliseconds, c.rate), c.frames) << c.milliseconds << " ms at " << c.rate;
    }
}

// A writer that could not be made stands in as one that has failed, so a render into it reports failure.
TEST(SoundWriters, TheDiscardingWriterHasFailedFromTheStartAndStillCounts) {
    const SoundWriterRef discarding = NewNullSoundWriter();
    EXPECT_TRUE(discarding->HasFailed());
    EXPECT_EQ(discarding->SampleRate(), DefaultSampleRate);
    EXPECT_EQ(discarding->Channels(), 1);
    const Samples block(10, 0.5F);
    discarding->Write(block.data(), 10);
    EXPECT_EQ(discarding->FramesWritten(), 10);
    RecordingTask task;
    EXPECT_EQ(RunAudioProcessingJob(task, {.input = Constant(0.5F, 100), .writer = NewNullSoundWriter()}),
              TaskResult::Failed);
}

TEST(SampleFormats, DecodesEveryEncoding) {
    using enum SampleEncoding;
    const std::vector<std::tuple<SampleEncoding, ByteBuffer, float>> cases = {
        {Unsigned8, {0}, -128.0F / 127},
        {Signed8, {127}, 1},
        {Signed16Little, {0, 0x80}, -1.0000305F},
        {Signed16Big, {0x7F, 0xFF}, 1},
        {Signed24Little, {0xFF, 0xFF, 0x7F}, 0.99999988F},
        {Signed24Big, {0x80, 0, 0}, -1},
        {Signed32Little, {0, 0, 0, 0x40}, 0.5F},
        {Signed32Big, {0xC0, 0, 0, 0}, -0.5F},
        {Float32Little, {0, 0, 0, 0x3F}, 0.5F},
        {Float32Big, {0x40, 0, 0, 0}, 2},
        {Float64Big, {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}, -0.25F},
        {MuLaw, {0}, -32'124.0F / 32'256},
        {ALaw, {0xD5}, 8.0F / 32'256},
    };
    for (const auto& [encoding, bytes, expected] : cases) {
        float sample = NAN;
        DecodeSamples(encoding, bytes, &sample);
        EXPECT_FLOAT_EQ(sample, expected) << static_cast<int>(encoding);
    }
    // The ends of the companded codes: silence, and the loudest values of both signs.
    EXPECT_EQ(ExpandMuLaw(0xFF), 0.0F);
    EXPECT_EQ(ExpandMuLaw(0x80), 32'124.0F / 32'256);
    EXPECT_EQ(ExpandALaw(0xAA), 32'256.0F / 32'256);
    EXPECT_EQ(ExpandALaw(0x2A), -32'256.0F / 32'256);
}

TEST(SampleFormats, RoundsAndNeverWraps) {
    const Samples samples = {0.5F, -0.5F, 4, -4, NAN};
    std::vector<int16_t> wide(samples.size());
    FloatToPcm16(samples, wide.data());
    EXPECT_EQ(wide, (std::vector<int16_t>{16'384, -16'384, 32'767, -32'768, 0}));
    ByteBuffer narrow(samples.size());
    FloatToUnsigned8(samples, narrow.data());
    EXPECT_EQ(narrow, (ByteBuffer{191, 64, 255, 0, 128}));
}

TEST(Conversion, MixesChannelsAndReportsTheRealPeak) {
    const std::vector<std::pair<Samples, Samples>> cases = {
        {{1, 1}, {2}},
        {{1}, {1, 1, 1}},
        {{1, 2, 3}, {1, 2}},
        {{1, 2, 3, 4}, {2, 3}},
        {{0, 0, 1, 0, 0, 0}, {0.70794576F, 0.70794576F}},
        {{1, 1, 1, 1, 1, 1}, {2.9158916F}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {3.4158916F}},
        {{0, 0, 1, 1, 0, 0, 1, 0}, {1.7079458F, 1.2079458F}},
        {{1, 2, 3, 4, 1, 1, 1, 0}, {1, 2, 3, 4, 1.4158915F, 0.70794576F}}};
    for (const auto& [frame, expected] : cases) {
        const auto input = MakeSampleStream(frame, static_cast<int>(frame.size()), DefaultSampleRate, PeakAbs(frame));
        const SoundStreamRef mixed = ChannelConverter(static_cast<int>(expected.size())).Apply(input);
        EXPECT_EQ(ReadFrames(mixed, 1), expected);
        EXPECT_GE(mixed->Scale(), PeakAbs(expected));
    }
}

// Each weight times sample is formed in double, so no product is rounded to float before the sum.
TEST(Conversion, MixesInDoublePrecision) {
    const Samples frame = {0.1F, 0.2F, 0.3F, 0.4F, 0.55F, 0.65F, 0.35F, 0.45F};
    const double x[8] = {frame[0], frame[1], frame[2], frame[3], frame[4], frame[5], frame[6], frame[7]};
    const double minus3Db = 0.70794576F;
    const double half = 0.5F;
    const std::vector<std::pair<int, Samples>> cases = {
        {6,
         {static_cast<float>(x[0] + minus3Db * x[2] + half * x[3] + minus3Db * x[4]),
          static_cast<float>(x[1] + minus3Db * x[2] + half * x[3] + minus3Db * x[5])}},
        {8,
         {static_cast<float>(x[0] + minus3Db * x[2] + half * x[3] + minus3Db * x[4] + half * x[6]),
          static_cast<float>(x[1] + minus3Db * x[2] + half * x[3] + minus3Db * x[5] + half * x[7])}}};
    for (const auto& [channels, expected] : cases) {
        const Samples input(frame.begin(), frame.begin() + channels);
        EXPECT_EQ(ReadFrames(ChannelConverter(2).Apply(MakeSampleStream(input, channels, DefaultSampleRate)), 1),
                  expected)
            << channels;
    }
    const Samples six = {static_cast<float>(x[0]),
                         static_cast<float>(x[1]),
                         static_cast<float>(x[2]),
                         static_cast<float>(x[3]),
                         static_cast<float>(minus3Db * x[4] + minus3Db * x[6]),
                         static_cast<float>(minus3Db * x[5] + minus3Db * x[7])};
    EXPECT_EQ(ReadFrames(ChannelConverter(6).Apply(MakeSampleStream(frame, 8, DefaultSampleRate)), 1), six);
}

TEST(Conversion, AStreamAlreadyRightOrATargetOfNoneIsLeftAlone) {
    const auto stereo = MakeSampleStream({0.5F, -0.5F}, 2, 48'000);
    EXPECT_EQ(ChannelConverter(2).Apply(stereo), stereo);
    EXPECT_EQ(ChannelConverter(0).Apply(stereo), stereo);
    EXPECT_EQ(RateConverter(48'000).Apply(stereo), stereo);
    // A rate asked for that is no rate means the common one.
    for (const int rate : {0, -1}) EXPECT_EQ(RateConverter(rate).Apply(stereo)->SampleRate(), DefaultSampleRate);
}

TEST(Conversion, ResamplingKeepsPitchPhaseAndPlace) {
    for (const auto& [from, to] :
         {std::pair{48'000, 44'100}, {44'100, 48'000}, {96'000, 22'050}, {96'000, 8'000}, {192'000, 8'000}}) {
        const SoundStreamRef stream = RateConverter(to).Apply(MakeTone({.sampleRate = from, .frequency = 1000}));
        EXPECT_EQ(stream->GetLength(), to);
        const Samples ideal = ReadFrames(MakeTone({.sampleRate = to, .frequency = 1000}), to);
        const Samples whole = ReadFrames(stream, to - 100);
        EXPECT_EQ(stream->GetPosition(), to - 100);
        for (size_t frame = 100; frame < whole.size(); ++frame) ASSERT_NEAR(whole[frame], ideal[frame], 0.002) << to;
        stream->Seek(1000);
        EXPECT_EQ(stream->GetPosition(), 1000);
        EXPECT_EQ(ReadFrames(stream, 50), Samples(&whole[1000], &whole[1050]));
        // Back to the start, where the filter reaches before the first input frame (a first stage rings there).
        stream->Seek(0);
        EXPECT_EQ(stream->GetPosition(), 0);
        const Samples again = ReadFrames(stream, 50);
        for (size_t frame = 0; frame < again.size(); ++frame)
            ASSERT_NEAR(again[frame], whole[frame], 0.002) << from << " " << to;
    }
}

// The history holds several input blocks and moves the taps still needed to its front when it runs full: output
// asked for a few frames at a time, across those moves, is the same as output asked for in whole blocks.
TEST(Conversion, ResamplingGivesTheSameInSmallBlocksAsInLargeOnes) {
    for (const auto& [from, to] : {std::pair{44'100, 48'000}, {48'000, 44'100}, {22'050, 8'000}}) {
        // Two channels that differ, so that frames taken apart or channels swapped show.
        Samples stereo(2 * static_cast<size_t>(from) * 3);
        for (size_t index = 0; index < stereo.size(); ++index)
            stereo[index] = static_cast<float>(std::sin(0.01 * static_cast<double>(index * (index % 2 + 1))));
        const auto tone = [&] { return MakeSampleStream(stereo, 2, from); };
        const Samples whole = ReadFrames(RateConverter(to).Apply(tone()), 3 * to);
        const SoundStreamRef stream = RateConverter(to).Apply(tone());
        Samples pieces;
        for (int frames = 0; frames < 3 * to; frames += 7) {
            const Samples piece = ReadFrames(stream, std::min(7, 3 * to - frames));
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(stream->GetPosition(), 3 * to);
        ASSERT_EQ(pieces, whole) << from << " " << to;
    }
}

TEST(Conversion, AMissingOrUnaffordableStreamGivesSilence) {
    const SoundStreamRef silent = GetSilentStream();
    EXPECT_EQ(ChannelConverter(2).Apply(SoundStreamRef()), silent);
    EXPECT_EQ(RateConverter(48'000).Apply(SoundStreamRef()), silent);
    const SoundStreamRef failed = MakeStatusStream(StreamStatus::CannotRead);
    EXPECT_EQ(ChannelConverter(2).Apply(failed), failed);
    EXPECT_EQ(RateConverter(48'000).Apply(failed), silent);

    // A join without its left stream plays the right one at the common rate.
    const SoundStreamRef joined = MakeStereoJoin(SoundStreamRef(), Constant(1, 10));
    EXPECT_EQ(joined->SampleRate(), DefaultSampleRate);
    EXPECT_EQ(joined->Channels(), 2);

    // The filter overshoots, so a resampler doubles a small scale.
    const auto loud = MakeSampleStream({1}, 1, DefaultSampleRate, 10);
    EXPECT_EQ(RateConverter(48'000).Apply(loud)->Scale(), 10);
    EXPECT_EQ(RateConverter(48'000).Apply(MakeSampleStream({1}, 1, DefaultSampleRate, 1))->Scale(), 2);

    // 6,857 phases of 63 taps do not fit: the resampler says so, at its rate, and plays silence.
    const ScopedAvailableMemory memory({1'900'000});
    const SoundStreamRef starved = RateConverter(47'999).Apply(MakeSampleStream(Samples(10, 0.5F)));
    EXPECT_EQ(starved->Status(), StreamStatus::NoMemory);
    EXPECT_EQ(starved->SampleRate(), 47'999);
    EXPECT_EQ(ReadFrames(starved, 3), Samples(3, 0.0F));
    EXPECT_TRUE(RateConverter(48'000).Apply(Constant(1, 10))->IsGood());
    // Its filter takes at most half of the free physical memory too.
    const ScopedAvailablePhysicalMemory physical({1'900'000});
    EXPECT_EQ(RateConverter(47'999).Apply(MakeSampleStream(Samples(10, 0.5F)))->Status(), StreamStatus::NoMemory);
}

// Each stage's filter overshoots and doubles a small scale, which so tells how many stages a conversion took: a step
// down below a quarter goes through twice the target rate, and only a first stage left without a pass band (64 times
// the target at most three times the source) is split again.
TEST(Conversion, ALargeStepDownTakesTwoStagesWhereOneFilterCanTakeTheFirst) {
    const std::tuple<int, int, float> cases[] = {
        {44'100, 48'000, 2}, {48'000, 12'000, 2}, {96'000, 22'050, 4}, {96'000, 8000, 4},  {168'000, 8000, 4},
        {191'999, 9000, 4},  {192'000, 9000, 8},  {176'400, 8000, 8},  {192'000, 8000, 8},
    };
    for (const auto& [from, to, scale] : cases) {
        const SoundStreamRef stream = RateConverter(to).Apply(MakeSampleStream(Samples(10, 0.5F), 1, from, 1));
        EXPECT_EQ(stream->Scale(), scale) << from << " " << to;
        EXPECT_EQ(stream->SampleRate(), to);
    }
    // On both sides of that bound a tone keeps its pitch and its level.
    for (const int from : {168'000, 176'400, 192'000}) {
        const Samples heard =
            ReadFrames(RateConverter(8000).Apply(MakeTone({.sampleRate = from, .frequency = 1000})), 8000);
        const std::span<const float> settled = std::span(heard).subspan(200, 7600);
        const double level = AmplitudeAt(settled, 1000, 8000);
        EXPECT_NEAR(level, AmplitudeAt(ReadFrames(MakeTone({.sampleRate = 8000, .frequency = 1000}), 7600), 1000, 8000),
                    0.05 * level)
            << from;
        EXPECT_LT(AmplitudeAt(settled, 1500, 8000), 0.01 * level) << from;
    }
}

TEST(Conversion, ResamplingRemovesWhatTheNewRateCannotHold) {
    const Samples samples = ReadFirstChannel(RateConverter(22'050).Apply(MakeTone({.frequency = 15'000})));
    EXPECT_LT(PeakAbs(std::span(samples).subspan(100, 20'000)), 0.001F);
}

// Each product is taken in double precision, not rounded to a float before it is summed.
TEST(Conversion, ResamplingSumsItsProductsInDoublePrecision) {
    Samples input(400);
    for (size_t frame = 0; frame < input.size(); ++frame)
        input[frame] = std::sin(0.37F * static_cast<float>(frame)) / 3;
    const Samples heard = ReadFrames(RateConverter(48'000).Apply(MakeSampleStream(input)), 300);
    // 44,100 to 48,000 Hz is 160 phases stepping 147; 31 frames of silence centre the first output frame on the first
    // input frame.
    const std::vector<float> taps = DesignResamplingFilter(DefaultSampleRate, 48'000, 160, 63);
    const auto history = [&](int64_t at) { return at < 31 ? 0.0 : double{input[static_cast<size_t>(at - 31)]}; };
    for (int64_t frame = 0; frame < 300; ++frame) {
        const int64_t oldest = frame * 147 / 160;
        const int64_t phase = frame * 147 % 160;
        double sum = 0;
        for (int64_t tap = 0; tap < 63; ++tap)
            sum += history(oldest + tap) * taps[static_cast<size_t>(phase * 63 + tap)];
        ASSERT_EQ(heard[static_cast<size_t>(frame)], static_cast<float>(sum)) << frame;
    }
}

TEST(Limiter, TurnsDownAheadOfAPeakAndLeavesTheRestAlone) {
    Samples samples(30'000, 0.5F);
    samples[15'000] = 4;
    const SoundStreamRef limited = LimiterTransform().Apply(MakeSampleStream(samples));
    const Samples heard = ReadFirstChannel(limited);
    EXPECT_EQ(limited->GetPosition(), 30'000);
    EXPECT_LE(PeakAbs(heard), FullScale);
    EXPECT_NEAR(heard[14'999], 0.125F, 0.001F);
    EXPECT_EQ(heard[5000], 0.5F);
    EXPECT_EQ(heard[29'000], 0.5F);
    for (int frame = 1; frame < 15'000; ++frame) ASSERT_NEAR(heard[frame], heard[frame - 1], 0.001F);
}

// Blocks of any size, across window ends, give the same frames; where no gain is taken off, both channels pass as
// they came.
TEST(Limiter, GivesTheSameFramesInAnyBlocksAndPassesQuietStereoExactly) {
    constexpr int Frames = 10'000;
    Samples samples(2 * Frames);
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = 0.9F * std::sin(0.01F * static_cast<float>(index));
    samples[2 * 6000 + 1] = 2;
    const auto limited = [&] { return LimiterTransform().Apply(MakeSampleStream(samples, 2)); };
    const Samples whole = ReadFrames(limited(), Frames);
    EXPECT_LE(PeakAbs(whole), FullScale);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 2 * 900, samples.begin()));
    EXPECT_NE(whole[2 * 6000 + 1], samples[2 * 6000 + 1]);
    for (const int block : {1, 777, 1260, 1261}) {
        const SoundStreamRef stream = limited();
        Samples pieces;
        for (int done = 0; done < Frames; done += block) {
            const Samples piece = ReadFrames(stream, std::min(block, Frames - done));
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(pieces, whole) << block;
    }
}

TEST(Limiter, LeavesAStreamAloneThatCannotExceedTheThreshold) {
    const SoundStreamRef quiet = MakeSampleStream({0.5F}, 1, DefaultSampleRate, FullScale);
    EXPECT_EQ(LimiterTransform().Apply(quiet), quiet);
    EXPECT_NE(LimiterTransform(0.25F).Apply(quiet), quiet);
}

TEST(Limiter, LagsByThreeWindowsOfAThirtyFifthOfASecond) {
    for (const auto& [rate, window] : {std::pair{44'100, 1260}, {8000, 228}, {400, 16}, {1'000'000, 8192}}) {
        const SoundStreamRef limited = LimiterTransform().Apply(MakeSampleStream(Samples(10, 2), 1, rate));
        ReadFrames(limited, 1);
        int32_t lag = 0;
        EXPECT_TRUE(limited->Control(StreamControl::GetLatency, lag));
        EXPECT_EQ(lag, 3 * window - 1) << rate;
    }
}

TEST(Limiter, WithoutRoomForItsWindowsGivesSilence) {
    // Three windows of 1,260 frames of 200 channels.
    const SoundStreamRef wide = MakeSampleStream(Samples(200, 2), 200);
    const ScopedAvailableMemory memory({5'000'000});
    EXPECT_EQ(LimiterTransform().Apply(wide), GetSilentStream());
    EXPECT_NE(LimiterTransform().Apply(MakeSampleStream(Samples(2, 2), 2)), GetSilentStream());
}

TEST(Levels, DecibelTablesTurnLevelsIntoRatios) {
    const DecibelTables& tables = InitDecibelTables();
    for (const auto& [decibels, amplitude, power] : {std::tuple{-128, 0.0F, 0.0F},
                                                     {-127, 0.0F, 0.0F},
                                                     {-126, 5.0119e-7F, 2.5119e-13F},
                                                     {-6, 0.50119F, 0.25119F},
                                                     {0, 1.0F, 1.0F},
                                                     {127, 2.2387e6F, 5.0119e12F}}) {
        EXPECT_NEAR(tables.amplitude[decibels + 128], amplitude, amplitude * 1e-4) << decibels;
        EXPECT_NEAR(DecibelsToPower(static_cast<int8_t>(decibels)), power, power * 1e-4) << decibels;
    }
}

TEST(GainTransform, KnowsItsProgramsAndSurvivesStoring) {
    GainTransform gain;
    gain.SetParameter(0, 150);
    EXPECT_EQ(gain.GetProgram(), -1);
    // The percentage is a whole one of 16 bits.
    for (const auto& [percent, factor] : {std::pair{50.9F, 0.5F}, {-20.0F, 0.0F}, {70'000.0F, 655.35F}}) {
        gain.SetParameter(0, percent);
        EXPECT_EQ(gain.Factor(), factor) << percent;
    }
    gain.SetProgram(1);
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, 1);
    gain.Write(writer);
    ASSERT_TRUE(writer.Close());
    MemoryReader source(bytes.Bytes());
    GainTransform read;
    read.Read(StructuredReader(source, ContainerKind::Score).Root());
    EXPECT_EQ(read.GetProgram(), 1);
    EXPECT_EQ(ReadFrames(read.Apply(Constant(1, 1)), 1), Samples{0.5F});

    // Older scores hold the factor in fixed point, with 24 bits of fraction.
    MemorySink older;
    StructuredWriter olderWriter(older, ContainerKind::Score, 1);
    olderWriter.WriteInt(0x2000, 8'388'608 * 3);
    ASSERT_TRUE(olderWriter.Close());
    MemoryReader olderSource(older.Bytes());
    read.Read(StructuredReader(olderSource, ContainerKind::Score).Root());
    EXPECT_EQ(read.Factor(), 1.5F);

    // The earliest layout holds only the bare factor, and nothing there keeps the one held.
    MemorySink flat;
    StructuredWriter flatWriter(flat, ContainerKind::Score, 1);
    flatWriter.WriteFloat(0x0100, 0.25F);
    ASSERT_TRUE(flatWriter.Close());
    MemoryReader flatSource(flat.Bytes());
    const StructuredReader flatReader(flatSource, ContainerKind::Score);
    FlatRecordReader values(flatReader.Root());
    read.ReadFlat(values);
    EXPECT_EQ(read.GetProgram(), 0);
    read.ReadFlat(values);
    EXPECT_EQ(read.Factor(), 0.25F);
}

TEST(Loops, ARegionRepeatsAndMapsOffsetsIntoItself) {
    const SoundStreamRef loop = MakeLoopRegion(MakeCountingStream(5), 2, 9);
    EXPECT_EQ(ReadFrames(loop, 9), (Samples{0, 1, 2, 3, 4, 2, 3, 4, 2}));
    int32_t offset = -2;
    EXPECT_TRUE(loop->Control(StreamControl::MapOffset, offset));
    EXPECT_EQ(loop->GetPosition() + offset, 4);
    EXPECT_EQ(MakeLoopRegion(loop, 4, 3)->Status(), StreamStatus::EmptyRange);
    EXPECT_EQ(MakeLoopRegion(MakeCountingStream(5), 5, 9)->Status(), StreamStatus::RangeOutsideSource);

    // On a loop of 1,000 to 2,000 frames: a player never reaches its length, a played position from before the loop
    // is shown inside it, and an offset back past the loop's start lands as far before its end.
    const SoundStreamRef wide = MakeLoopRegion(MakeCountingStream(5000), 1000, 2000);
    EXPECT_EQ(wide->GetLength(), 2000 + MaxBlockFrames);
    struct Played {
        int32_t position;
        int32_t shown;
    };
    for (const Played p : {Played{700, 1700}, {1000, 1000}, {1500, 1500}, {2400, 2400}}) {
        int32_t value = p.position;
        wide->Control(StreamControl::WrapPlayedPosition, value);
        EXPECT_EQ(value, p.shown) << p.position;
    }
    wide->Seek(1100);
    int32_t back = -300;
    EXPECT_TRUE(wide->Control(StreamControl::MapOffset, back));
    EXPECT_EQ(wide->GetPosition() + back, 2000 - 200);
    EXPECT_EQ(ReadFrames(wide, 1000).front(), 1100);
    EXPECT_EQ(ReadFrames(wide, 1).front(), 1100);

    // A region that lies before the start is clamped to an empty loop: good, silent, and it asks no questions.
    const SoundStreamRef empty = MakeLoopRegion(MakeCountingStream(5), -100, 0);
    EXPECT_TRUE(empty->IsGood());
    EXPECT_EQ(ReadFrames(empty, 4), Samples(4, 0.0F));
    EXPECT_FALSE(empty->Control(StreamControl::MapOffset, offset));
    empty->Seek(3);
    EXPECT_EQ(empty->GetPosition(), 3);
    EXPECT_EQ(ReadFrames(empty, 2), Samples(2, 0.0F));
}

TEST(Loops, ReverseRunsOutInSilence) {
    const SoundStreamRef reverse = MakeReverseStream(MakeCountingStream(6));
    reverse->Seek(0);
    EXPECT_EQ(ReadFrames(reverse, 3), (Samples{5, 4, 3}));
    EXPECT_EQ(ReadFrames(reverse, 5), (Samples{2, 1, 0, 0, 0}));
    EXPECT_EQ(reverse->GetPosition(), 8);
}

TEST(Loops, AWindowFadesFromItsTailIntoItsHead) {
    const SoundStreamRef window = MakeLoopWindow(MakeCountingStream(100, 40), 50, 6);
    EXPECT_EQ(ReadFrames(window, 9), (Samples{47, 48, 49, 50, 51, 50, 49, 50, 51}));

    // Seeking back to the head after the first pass is past the seam fades too.
    const auto moved = MakeLoopWindow(MakeCountingStream(100, 40), 50, 6);
    ReadFrames(moved, 3);
    ReadFrames(moved, 1);
    moved->Seek(47);
    EXPECT_EQ(ReadFrames(moved, 2), (Samples{51, 50}));
    // The window answers no question; a player taking back queued frames seeks before it and lands inside.
    int32_t offset = -3;
    EXPECT_FALSE(moved->Control(StreamControl::MapOffset, offset));
    EXPECT_EQ(offset, -3);
    moved->Seek(moved->GetPosition() + offset);
    EXPECT_EQ(moved->GetPosition(), 50);

    // However short it is asked to be, a window lasts 100 ms and loops once past its 50 ms seam.
    for (const auto& [rate, window, period] : {std::tuple{44'100, 4410, 2205}, {22'050, 2205, 1103}}) {
        const SoundStreamRef shortest = MakeLoopWindow(MakeCountingStream(rate, rate), rate / 2, 0);
        const Samples heard = ReadFrames(shortest, 3 * period);
        EXPECT_EQ(heard.front(), rate / 2 - window / 2) << rate;
        // The first pass runs on unfaded up to where the seam begins.
        EXPECT_EQ(heard[period], heard.front() + period) << rate;
        EXPECT_TRUE(std::equal(heard.begin() + period, heard.begin() + 2 * period, heard.begin() + 2 * period)) << rate;
        EXPECT_NE(heard[period], heard[0]) << rate;
    }
}

TEST(Loops, WithoutRoomForTheirBuffersStreamsGiveSilence) {
    const SoundStreamRef wide = MakeSampleStream(Samples(200, 2), 200);
    const ScopedAvailableMemory memory({5'000'000});
    EXPECT_EQ(MakeReverseStream(wide), GetSilentStream());
    EXPECT_EQ(CrossFadeTransform(2).Apply(wide), GetSilentStream());
    EXPECT_EQ(MakeLoopWindow(wide, 100, 50), nullptr);
    EXPECT_NE(MakeReverseStream(Constant(1, 2)), GetSilentStream());
    EXPECT_NE(MakeLoopWindow(Constant(1, 2), 0, 0), nullptr);
}

TEST(CrossFade, FadesBothEnds) {
    EXPECT_EQ(ReadFirstChannel(CrossFadeTransform(2).Apply(Constant(1, 6))), (Samples{0, 0.5F, 1, 1, 1, 0.5F}));
    EXPECT_EQ(ReadFirstChannel(CrossFadeTransform(2, MakeSampleStream({2, 4, 6, 8})).Apply(Constant(0, 5))),
              (Samples{2, 2, 0, 0, 4}));
}

TEST(SequenceStream, AMissingEntryBecomesItsGap) {
    SequenceList list = {{{}, 500}};
    AppendToSequence(list, MakeCountingStream(3, 11'025));
    AppendToSequence(list, MakeCountingStream(2, 11'025));
    const SoundStreamRef sequence = MakeSequenceStream(list);
    EXPECT_EQ(sequence->GetLength(), 5517);
    sequence->Seek(5511);
    EXPECT_EQ(ReadFrames(sequence, 7), (Samples{0, 0, 1, 2, 0, 1, 0}));
    // Beyond the end a second of silence is left to play.
    sequence->Seek(6000);
    EXPECT_EQ(sequence->GetLength(), 6000 + 11'025);
    EXPECT_EQ(ReadFrames(sequence, 2), (Samples{0, 0}));
    EXPECT_EQ(sequence->GetPosition(), 6002);
}

TEST(SequenceStream, AnEntryCountsInItsOwnFramesUntilItsTurn) {
    SequenceList list;
    AppendToSequence(list, MakeCountingStream(3, 11'025));
    AppendToSequence(list, MakeCountingStream(10, 22'050));
    const SoundStreamRef sequence = MakeSequenceStream(list);
    EXPECT_EQ(sequence->GetLength(), 13);
    ReadFrames(sequence, 4);
    EXPECT_EQ(sequence->GetPosition(), 4);
    EXPECT_EQ(sequence->GetLength(), 3 + 5);
}

TEST(GrainSkim, IsTransparentAtNormalSpeedAndSkipsAtHigherOnes) {
    EXPECT_EQ(ReadFrames(GrainSkimTransform({}).Apply(MakeCountingStream(9000)), 3000),
              ReadFrames(MakeCountingStream(9000), 3000));
    const SoundStreamRef fast = GrainSkimTransform({.speed = 16}).Apply(MakeCountingStream(100'000));
    EXPECT_NEAR(ReadFrames(fast, 4900).back(), 9 * 7840 + 489, 1);
    int32_t offset = -490;
    fast->Control(StreamControl::MapOffset, offset);
    EXPECT_EQ(offset, -7840);
    EXPECT_EQ(GrainSkimTransform({.speed = 10, .scaledPositions = true}).Apply(MakeCountingStream(1000))->GetLength(),
              100);
    // Ten grains of 490 frames in: the input stands at 980 + 9 x 4,900, and half a grain is still held.
    const SoundStreamRef scaled =
        GrainSkimTransform({.speed = 10, .scaledPositions = true}).Apply(MakeCountingStream(100'000));
    ReadFrames(scaled, 4900);
    EXPECT_EQ(scaled->GetPosition(), 45'080 / 10 - 490);

    // Winding back, the first grain is the one that leads up to where it starts.
    const SoundStreamRef back = GrainSkimTransform({.speed = -16}).Apply(MakeCountingStream(100'000));
    back->Seek(50'000);
    EXPECT_EQ(ReadFrames(back, 1).front(), 50'000 - 490);
    // Its held input is counted from the grain's start, so the position does not creep forward within a grain.
    EXPECT_EQ(back->GetPosition(), 50'000 - 490);
    ReadFrames(back, 300);
    EXPECT_EQ(back->GetPosition(), 50'000 - 490);
}

TEST(Spectrum, TransformsBothWaysAndFindsPeaks) {
    ComplexBuffer buffer(8);
    for (int time = 0; time < 8; ++time) {
        buffer.real[time] = std::cos(std::numbers::pi * time / 4);
        buffer.imaginary[time] = std::sin(std::numbers::pi * time / 4);
    }
    const Fft fft(3);
    fft.Forward(buffer);
    for (int bin = 0; bin < 8; ++bin)
        EXPECT_NEAR(std::hypot(buffer.real[bin] - (bin == 1), buffer.imaginary[bin]), 0, 1e-12);
    fft.Inverse(buffer);
    EXPECT_NEAR(buffer.imaginary[2], 1, 1e-12);
    const std::vector<double> magnitudes = {0, 1, 2, 1, 0, 3, 3, 1};
    EXPECT_EQ(FindSpectralPeaks(magnitudes, SilentDb), (std::vector{2, 6}));
    EXPECT_EQ(FindSpectralPeaks(magnitudes, -4), std::vector{6});

    for (const auto& [window, expected] : {std::pair{MakeHannWindow(4), std::vector{0.0, 0.5, 1.0, 0.5}},
                                           {MakeHammingWindow(4), {0.08, 0.54, 1.0, 0.54}},
                                           {MakeSineWindow(3), {0.0, 1.0, 0.0}}}) {
        ASSERT_EQ(window.size(), expected.size());
        for (size_t index = 0; index < window.size(); ++index) EXPECT_NEAR(window[index], expected[index], 1e-12);
    }
    std::vector<double> phases = {3.0, -3.0, 3.0};
    UnwrapPhase(phases, phases);
    EXPECT_NEAR(phases[1], 2 * std::numbers::pi - 3, 1e-12);
    EXPECT_NEAR(phases[2], 3.0, 1e-12);
}

TEST(Tone, EachWaveformHasItsShapeAndTheLevelSetsItsSize) {
    // At 0 dB a sine peaks 12 dB below full scale, and a 1,000 Hz tone at 44,100 Hz comes round every 44.1 frames.
    const Samples sine = ReadFrames(MakeTone({.frequency = 1000}), 442);
    EXPECT_NEAR(*std::ranges::max_element(sine), 0.2512, 1e-3);
    EXPECT_NEAR(sine[441], sine[0], 1e-4);
    EXPECT_GT(std::abs(sine[44] - sine[0]), 1e-3);
    const double rms = 0.17761719;
    const double slope = rms * 1.78885;
    // A period of exactly eight frames lands on every 512th table entry.
    const auto period = [](Waveform waveform, int8_t level = 0) {
        return ReadFrames(MakeTone({.sampleRate = 8000, .frequency = 1000, .waveform = waveform, .level = level}), 8);
    };
    const auto expectNear = [](const Samples& heard, const std::vector<double>& expected) {
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t index = 0; index < heard.size(); ++index) EXPECT_NEAR(heard[index], expected[index], 1e-5);
    };
    expectNear(period(Waveform::Square), {rms, rms, rms, rms, -rms, -rms, -rms, -rms});
    expectNear(period(Waveform::Triangle), {0, slope / 2, slope, slope / 2, 0, -slope / 2, -slope, -slope / 2});
    expectNear(period(Waveform::Ramp),
               {0, slope / 4, slope / 2, 3 * slope / 4, 0, -slope / 4, -slope / 2, -3 * slope / 4});
    expectNear(period(Waveform::Impulse), {2 * rms, 0, 0, 0, -2 * rms, 0, 0, 0});
    const double quieter = 0.50119 * rms;
    expectNear(period(Waveform::Square, -6),
               {quieter, quieter, quieter, quieter, -quieter, -quieter, -quieter, -quieter});
    EXPECT_NEAR(MakeTone({.level = -6})->Scale(), 0.50119 * 0.319710942, 1e-6);

    // Noise moves one table entry a frame, whatever frequency is asked, and never leaves its range.
    const Samples noise = ReadFrames(MakeTone({.waveform = Waveform::Noise}), 4096);
    EXPECT_TRUE(std::ranges::all_of(noise, [&](float sample) { return sample >= 0 && sample <= slope + 1e-6; }));
    EXPECT_EQ(MakeTone({.sampleRate = 0})->Status(), StreamStatus::BadFormat);

    // Each thread's generator starts from its own seed, so noise is not the same hiss every time.
    const auto noiseOfANewThread = [] {
        Samples heard;
        std::thread([&] { heard = ReadFrames(MakeTone({.waveform = Waveform::Noise}), 16); }).join();
        return heard;
    };
    EXPECT_NE(noiseOfANewThread(), noiseOfANewThread());
}

TEST(PlaybackMixer, SumsRoutesAndEndsAsAsked) {
    PlaybackMixer mixer;
    mixer.SetStereoVoice(Constant(1, 10), 1);
    mixer.SetStereoVoice(MakeSampleStream({2, 4}, 2), 2);
    mixer.AddRoute(2, 0, 7);
    const SoundStreamRef mix = mixer.GetOutput();
    EXPECT_EQ(mix->GetLength(), 10);
    EXPECT_EQ(ReadFrames(mix, 2), (Samples{3, 5, 1, 1}));

    mixer.ReplaceVoiceStream(2, CreateMetronomeStream({EndlessLength, 4, {}}, {}, {}, {}));
    EXPECT_EQ(mix->GetLength(), EndlessLength);
    mixer.SetEndsWithFirstVoice(true);
    EXPECT_EQ(mix->GetLength(), 10);

    // A row takes each channel of the mix once, and no more than 256 of them.
    PlaybackMixer wide(DefaultSampleRate, 1);
    wide.SetVoiceStream(Constant(1, 4), 0);
    for (int output = 1000; output < 1256; ++output) wide.AddRoute(0, 0, output);
    wide.AddRoute(0, 0, 0);
    EXPECT_EQ(ReadFrames(wide.GetOutput(), 1), Samples{0});
    PlaybackMixer twice(DefaultSampleRate, 1);
    twice.SetVoiceStream(Constant(1, 4), 0);
    twice.AddRoute(0, 0, 0);
    twice.AddRoute(0, 0, 0);
    EXPECT_EQ(ReadFrames(twice.GetOutput(), 1), Samples{1});

    // The output holds its block for a voice of any width from the start, or it gives silence.
    const ScopedAvailableMemory memory({8'000'000});
    EXPECT_EQ(mixer.GetOutput(), GetSilentStream());
}

TEST(PlaybackMixer, AnEmptyMixIsSilentAndASeekKeepsTheVoicesApart) {
    PlaybackMixer mixer;
    const SoundStreamRef mix = mixer.GetOutput();
    EXPECT_EQ(ReadFrames(mix, 2), (Samples{0, 0, 0, 0}));
    EXPECT_EQ(mix->GetPosition(), 0);
    int32_t value = 0;
    EXPECT_TRUE(mix->Control(StreamControl::GetLatency, value));
    EXPECT_EQ(mix->GetLength(), 0);
    mixer.SetEndsWithFirstVoice(true);
    EXPECT_EQ(mix->GetLength(), -1);
    mixer.SetEndsWithFirstVoice(false);

    // Ten frames and four, the short one started later: after a seek it is still two frames behind.
    const SoundStreamRef longer = MakeCountingStream(10);
    const SoundStreamRef shorter = MakeCountingStream(4);
    mixer.SetStereoVoice(longer, 0);
    mixer.SetStereoVoice(shorter, 1);
    longer->Seek(2);
    mix->Seek(6);
    EXPECT_EQ(longer->GetPosition(), 6);
    EXPECT_EQ(shorter->GetPosition(), 4);
    mix->Seek(3);
    EXPECT_EQ(shorter->GetPosition(), 1);
    EXPECT_EQ(ReadFrames(mix, 1), (Samples{3 + 1, 3 + 1}));
    EXPECT_EQ(mix->GetLength(), 10);
}

// The change at beat 2.5 holds from the whole beat 2.
TEST(Metronome, FollowsTempoMetreAndSubdivisions) {
    MetronomeSettings settings(160'000, 3, {{0, 120}, {2.5, 60}});
    settings.subdivisions = 1;
    const SoundStreamRef metronome = CreateMetronomeStream(settings, Constant(3, 9), Constant(2, 9), Constant(1, 9));
    const Samples samples = ReadFirstChannel(metronome);
    std::vector<std::pair<int, float>> clicks;
    for (const int onset : FindOnsets(samples)) clicks.emplace_back(onset, samples[onset]);
    EXPECT_EQ(clicks, (decltype(clicks){{0, 3},
                                        {11'025, 1},
                                        {22'050, 2},
                                        {33'075, 1},
                                        {44'100, 2},
                                        {66'150, 1},
                                        {88'200, 3},
                                        {110'250, 1},
                                        {132'300, 2},
                                        {154'350, 1}}));
    metronome->Seek(22'058);
    EXPECT_EQ(ReadFrames(metronome, 2), (Samples{2, 2, 0, 0}));

    // From 120 to 60 bpm at beat 8: that beat at 176,400, the next a second later.
    const SoundStreamRef slower =
        CreateMetronomeStream({264'600, 4, {{0, 120}, {8, 60}}}, Constant(3, 9), Constant(2, 9), {});
    const std::vector<int> onsets = FindOnsets(ReadFirstChannel(slower));
    EXPECT_EQ(std::vector(onsets.end() - 3, onsets.end()), (std::vector<int>{154'350, 176'400, 220'500}));
}

TEST(Metronome, ClampsTheTempoAndCutsEveryClickToTheShorterOfAccentAndBeat) {
    for (const auto& [tempo, beat] : {std::pair{400.0, 9'450}, {5.0, 264'600}}) {
        const SoundStreamRef metronome =
            CreateMetronomeStream({2 * beat, 2, {{0, tempo}}}, Constant(3, 5), Constant(2, 9), {});
        const Samples samples = ReadFirstChannel(metronome);
        EXPECT_EQ(FindOnsets(samples), (std::vector<int>{0, beat})) << tempo;
        EXPECT_EQ(samples[beat + 4], 2) << tempo;
        EXPECT_EQ(samples[beat + 5], 0) << tempo;
        EXPECT_EQ(std::ssize(samples), 2 * beat) << tempo;
    }

    // A map whose first entry lies at beat 8 puts that entry at 8 beats of 120 bpm; before it the clicks keep the
    // entry's own tempo, counted back from there, and that tempo sets the longest click.
    const SoundStreamRef later =
        CreateMetronomeStream({220'500, 4, {{8, 60}}}, Constant(3, 30'000), Constant(2, 30'000), {});
    const Samples samples = ReadFirstChannel(later);
    EXPECT_EQ(FindOnsets(samples), (std::vector<int>{0, 44'100, 88'200, 132'300, 176'400}));
    EXPECT_EQ(samples[29'999], 3);
    EXPECT_EQ(samples[30'000], 0);
    EXPECT_EQ(samples[44'100], 2);
    EXPECT_EQ(samples[176'400 + 29'999], 3);
    EXPECT_EQ(samples[176'400 + 30'000], 0);
}

// Without beats in a bar a beat keeps the click before it: the accent that opens the stream, or the subdivision's.
TEST(Metronome, WithoutBeatsInABarKeepsTheClickBeforeAndSeeksNoFurtherThanItsEnd) {
    for (const auto& [subdivisions, onBeat] : {std::pair{0, 3.0F}, {1, 1.0F}}) {
        MetronomeSettings settings(44'100, 0, {{0, 120}});
        settings.subdivisions = subdivisions;
        const SoundStreamRef metronome =
            CreateMetronomeStream(settings, Constant(3, 9), Constant(2, 9), Constant(1, 9));
        const Samples samples = ReadFirstChannel(metronome);
        EXPECT_EQ(samples[0], 3) << subdivisions;
        EXPECT_EQ(samples[22'050], onBeat) << subdivisions;
        EXPECT_EQ(samples[11'025], subdivisions) << subdivisions;

        metronome->Seek(50'000);
        EXPECT_EQ(metronome->GetPosition(), 44'100);
        EXPECT_EQ(ReadFrames(metronome, 1), Samples(2, 0.0F));
    }
}

// A tempo change counts from the whole beat it falls in; changes on one beat keep the order they came in.
TEST(Metronome, TakesItsTempoMapInWholeBeatsOfThePerformance) {
    MidiSequence performance;
    performance.SetDivision(480);
    for (const MidiTempoEntry entry : {MidiTempoEntry{0, 500'000}, {720, 1'000'000}, {959, 250'000}, {1440, 400'000}}) {
        performance.AddTempoChange(entry);
    }
    const std::vector<TempoMapEntry> map = MakeTempoMap(performance);
    std::vector<std::pair<double, double>> entries;
    for (const TempoMapEntry& entry : map) entries.emplace_back(entry.beat, entry.beatsPerMinute);
    EXPECT_EQ(entries, (std::vector<std::pair<double, double>>{{0, 120}, {1, 60}, {1, 240}, {3, 150}}));
}

TEST(Metronome, OffersElevenMetres) {
    const std::vector<std::wstring> accented = {L"x-",     L"x--",     L"x---",    L"x----",   L"x-x--",   L"x--x-",
                                                L"x-----", L"x------", L"x--x---", L"x---x--", L"x-------"};
    for (int choice = 0; choice < MetronomeSettings::MetreChoiceCount; ++choice) {
        MetronomeSettings settings(EndlessLength, 1, {});
        settings.SetMetreChoice(choice);
        std::wstring beats;
        for (const bool accent : settings.accents) beats += accent ? L'x' : L'-';
        EXPECT_EQ(beats, accented[choice]) << choice;
    }
}

// At 97 bpm a beat is 27,278 whole frames.
TEST(Metronome, KeepsWholeFramesPerBeatAndSurvivesAMissingClick) {
    const SoundStreamRef metronome =
        CreateMetronomeStream({EndlessLength, 4, {{0, 97}}}, {}, OpenMetronomeClick(MetronomeClick::Beat, -3), {});
    metronome->Seek(1'001 * 27'278 - 100);
    EXPECT_EQ(PeakAbs(ReadFrames(metronome, 100)), 0);
    EXPECT_GT(PeakAbs(ReadFrames(metronome, 20)), 0.3F);
}

}  // namespace
}  // namespace vesk
