#include "vesk/audio/wav_file.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/tone.h"
#include "vesk/core/file.h"

namespace vesk {
namespace {

using namespace std::string_literals;

ByteString Chunk(const ByteString& name, const ByteString& contents) {
    return name + static_cast<char>(contents.size()) + "\0\0\0"s + contents + ByteString(contents.size() % 2, '\0');
}

ByteString WavOf(const WaveFormat& format, const ByteString& data) {
    return Chunk("RIFF", "WAVE" + Chunk("fmt ", ByteString(AsText(format.Serialize()))) + Chunk("LIST", "odd") +
                             Chunk("data", data));
}

class WavFile : public testing::Test {
protected:
    SoundStreamRef Open(const ByteString& bytes) { return OpenWavFile(folder_.Write(L"in.wav", bytes)); }

    TempFolder folder_;
    const WideString path_ = folder_.Path(L"out.wav");
    RecordingTask task_;
};

TEST_F(WavFile, WritesTheHeaderAndThePadByte) {
    const SoundWriterRef writer = CreateWavWriter(8, path_, 1, 8000);
    writer->Write(Samples{0, 1, -1, 1, 1}.data(), 5);
    writer->Truncate(3);
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(
        folder_.Read(L"out.wav"),
        "RIFF\x29\0\0\0WAVEfmt \x12\0\0\0\1\0\1\0\x40\x1F\0\0\x40\x1F\0\0\1\0\x08\0\0\0data\3\0\0\0\x80\xFF\1\0"s);
}

TEST_F(WavFile, CanBeReadWhileItGrows) {
    const SoundWriterRef writer = CreateWavWriter(16, path_, 2, 8000);
    const SoundStreamRef stream = OpenWavFile(path_);
    writer->Write(Samples{1, -1}.data(), 1);
    EXPECT_EQ(stream->GetLength(), 1);
    EXPECT_TRUE(stream->IsLengthUnknown());
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(stream->GetLength(), 1);
    EXPECT_FALSE(stream->IsLengthUnknown());
    stream->Seek(-1);
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{0, 0, 1, -1, 0, 0}));
}

TEST_F(WavFile, ATruncatedExtensibleFileEndsWhereItsDataDoes) {
    const ByteString whole = WavOf(BuildPcm16WaveFormat(8000, 3), ByteString(18, '\x7F'));
    const SoundStreamRef stream = Open(whole.substr(0, whole.size() - 8));
    EXPECT_EQ(stream->GetLength(), 1);
    const Samples samples = ReadFrames(stream, 2);
    EXPECT_GT(samples[2], 0.9F);
    EXPECT_EQ(samples[3], 0);
}

TEST_F(WavFile, SaysWhyItCannotBeRead) {
    const auto changed = [](auto change) {
        WaveFormat format = WaveFormat::Pcm(8000, 1, 16);
        change(format);
        return WavOf(format, "data");
    };
    const std::vector<std::pair<ByteString, StreamStatus>> cases = {
        {"", StreamStatus::BadFormat},
        {Chunk("RIFF", "AVI junk"), StreamStatus::BadFormat},
        {Chunk("RIFF", "WAVE" + Chunk("fmt ", "short")), StreamStatus::BadFormat},
        {changed([](WaveFormat& format) { format.channels = 256; }), StreamStatus::BadFormat},
        {changed([](WaveFormat& format) { format.sampleRate = 196'001; }), StreamStatus::BadFormat},
        {changed([](WaveFormat& format) { format.tag = WaveTag::G726; }), StreamStatus::RefusedCompression},
        {changed([](WaveFormat& format) { format.tag = WaveTag{0xF1AC}; }), StreamStatus::NoDecoder},
    };
    for (const auto& [bytes, status] : cases) EXPECT_EQ(Open(bytes)->Status(), status) << bytes;
    EXPECT_EQ(GetWaveFormatName(folder_.Path(L"in.wav")), L"Free Lossless Audio Codec FLAC");
    EXPECT_EQ(OpenWavFile(path_)->Status(), StreamStatus::CannotRead);
}

TEST_F(WavFile, GoesThroughTheSystemsCodecs) {
    const WaveFormat muLaw{WaveTag::MuLaw, 1, 8000, 8000, 1, 8};
    const WaveFormat adpcm{WaveTag::ImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}};
    for (const WaveFormat& format : {muLaw, adpcm}) {
        const SoundStreamRef tone = MakeTone({.sampleRate = 8000, .milliseconds = 5000});
        ASSERT_EQ(RunAudioProcessingJob(task_, {.input = tone, .writer = CreateWavWriterForFormat(path_, format)}),
                  TaskResult::Done);
        const SoundStreamRef stream = OpenTemporaryWavFile(path_);
        EXPECT_NEAR(AmplitudeAt(ReadFirstChannel(stream), 440, 8000), 0.25, 0.02);
        EXPECT_NEAR(stream->GetLength(), 40'000, format.blockAlign * 2 - 2);
        stream->Seek(20'000);
        EXPECT_NEAR(AmplitudeAt(ReadFrames(stream, 800), 440, 8000), 0.25, 0.02);
    }
    EXPECT_FALSE(FileExists(path_));
}

TEST_F(WavFile, ThePumpAdaptsAndLimitsItsInput) {
    const SoundStreamRef loud = MakeDecibelGainStream(MakeTone({}), 24);
    ASSERT_EQ(RunAudioProcessingJob(task_, {.input = loud, .writer = CreateWavWriter(16, path_, 2, 22'050)}),
              TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(path_));
    EXPECT_EQ(samples.size(), 22'050u);
    EXPECT_NEAR(AmplitudeAt(samples, 440, 22'050), 1, 0.02);
    EXPECT_LT(AmplitudeAt(samples, 3 * 440, 22'050), 0.001);
    EXPECT_EQ(task_.progress.back(), 1);
}

TEST_F(WavFile, ThePumpFadesBothEndsWhenAsked) {
    const SoundStreamRef level = MakeSampleStream(Samples(8000, 0.5F), 1, 8000, FullScale);
    ASSERT_EQ(
        RunAudioProcessingJob(task_, {.input = level, .writer = CreateWavWriter(16, path_, 1, 8000), .fade = true}),
        TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(path_));
    ASSERT_EQ(samples.size(), 8000u);
    // A tenth of a second each way.
    EXPECT_EQ(samples[0], 0);
    EXPECT_NEAR(samples[400], 0.25F, 0.001F);
    EXPECT_NEAR(samples[800], 0.5F, 0.001F);
    EXPECT_NEAR(samples[7600], 0.25F, 0.001F);
    EXPECT_NEAR(samples[7999], 0, 0.001F);
}

TEST_F(WavFile, ThePumpReportsFailureAndCancellation) {
    for (const SoundWriterRef& writer :
         {CreateWavWriter(24, path_, 1, 8000), CreateWavWriter(16, folder_.Path(L"no\\a.wav"), 1, 8000),
          CreateWavWriter(16, L"Z:\\dev\\full", 1, 8000)}) {
        EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({}), .writer = writer}), TaskResult::Failed);
    }
    task_.cancelAtProgress = 0.5;
    EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({}), .writer = CreateWavWriter(16, path_, 1, 8000)}),
              TaskResult::Cancelled);
}

}  // namespace
}  // namespace vesk
