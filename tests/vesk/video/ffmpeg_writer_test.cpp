#include "vesk/video/ffmpeg_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/video/ffmpeg_library.h"

namespace vesk {
namespace {

VideoFormat Format(int32_t width, int32_t height, double rate, int32_t aspectX = 1, int32_t aspectY = 1) {
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, width, height);
    format.image.SetAspectRatio(aspectX, aspectY);
    format.frameRate = rate;
    return format;
}

TEST(FfmpegWriter, FitsThePictureToContainerAndCodec) {
    const struct {
        VideoFormat format;
        CodecId codec;
        const char* container;
        int32_t width, height, aspectX, aspectY;
    } cases[] = {
        // No pixel shape in AVI: the picture widens to show the same.
        {Format(1280, 720, 30, 4, 3), CodecId::H264, "avi", 1706, 720, 1, 1},
        {Format(720, 576, 25, 16, 15), CodecId::H264, "matroska", 720, 576, 16, 15},
        {Format(640, 480, 25, 3, 4), CodecId::H264, "flv", 640, 640, 1, 1},
        {Format(321, 241, 30), CodecId::H264, "mp4", 322, 242, 1, 1},
        {Format(725, 481, 30), CodecId::Mpeg2Video, "dvd", 720, 482, 1, 1},
        {Format(321, 241, 30), CodecId::HuffYuv, "avi", 322, 241, 1, 1},
    };
    for (const auto& test : cases) {
        const FfmpegPictureGeometry geometry = FfmpegGeometryFor(test.format, test.codec, test.container);
        EXPECT_EQ(geometry.width, test.width) << test.container;
        EXPECT_EQ(geometry.height, test.height) << test.container;
        EXPECT_EQ(geometry.aspectX, test.aspectX) << test.container;
        EXPECT_EQ(geometry.aspectY, test.aspectY) << test.container;
    }
    const FfmpegPictureGeometry forced = FfmpegGeometryFor(Format(1280, 720, 30, 4, 3), CodecId::H264, "mp4", 320, 240);
    EXPECT_EQ(forced.width, 320);
    EXPECT_EQ(forced.aspectX, forced.aspectY);
}

TEST(FfmpegWriter, ChoosesTheEncodersClock) {
    const std::vector<Rational> none;
    EXPECT_EQ(FfmpegTimeBaseFor(25, CodecId::H264, none), (Rational{1, 25}));
    EXPECT_EQ(FfmpegTimeBaseFor(0, CodecId::H264, none), (Rational{1, 30}));
    // MPEG-2 takes only the rates of its standard: the exact one, else the nearest.
    EXPECT_EQ(FfmpegTimeBaseFor(30000.0 / 1001, CodecId::Mpeg2Video, none), (Rational{1001, 30000}));
    EXPECT_EQ(FfmpegTimeBaseFor(27, CodecId::Mpeg2Video, none), (Rational{1, 25}));
    // MPEG-4 part 2 stores the clock in 16 bits.
    EXPECT_LE(FfmpegTimeBaseFor(1 / 0.0417123, CodecId::Mpeg4, none).den, 65535);
    EXPECT_GT(FfmpegTimeBaseFor(1 / 0.0417123, CodecId::H264, none).den, 65535);
    // An encoder's own list ends where its rates stop rising.
    const std::vector<Rational> listed = {{10, 1}, {15, 1}, {5, 1}, {30, 1}};
    EXPECT_EQ(FfmpegTimeBaseFor(29, CodecId::H264, listed), (Rational{1, 15}));
}

TEST(FfmpegWriter, ConvertsSamplesAtFullScale) {
    const float samples[] = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    int16_t pcm16[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Signed16, reinterpret_cast<uint8_t*>(pcm16));
    EXPECT_EQ(pcm16[0], 32767);
    EXPECT_EQ(pcm16[1], -32767);
    EXPECT_EQ(pcm16[2], 16384);
    EXPECT_EQ(pcm16[3], 32767);
    uint8_t pcm8[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Unsigned8, pcm8);
    EXPECT_EQ(pcm8[0], 255);
    EXPECT_EQ(pcm8[1], 1);
    int32_t pcm32[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Signed32, reinterpret_cast<uint8_t*>(pcm32));
    EXPECT_EQ(pcm32[0], 2147483647);
    EXPECT_EQ(pcm32[1], -2147483647);
    EXPECT_EQ(pcm32[2], 1073741824);
    EXPECT_EQ(pcm32[3], 2147483647);
    EXPECT_EQ(pcm32[4], -2147483647);
    float copied[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Float, reinterpret_cast<uint8_t*>(copied));
    EXPECT_EQ(std::memcmp(copied, samples, sizeof samples), 0);
    EXPECT_EQ(BytesPerEncoderSample(EncoderSampleFormat::Signed32), 4);
}

using FfmpegWriterFiles = ComponentTest;

TEST_F(FfmpegWriterFiles, LimitsTheSoundToWhatItsCodecTakes) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    const struct {
        CodecId codec;
        int32_t kbps, rate, channels;
        int32_t encodedRate, encodedChannels, encodedKbps;
    } cases[] = {
        // AAC at most 4.5 bits a sample: 198 kbit/s for mono at 44.1 kHz, whose stream then takes half of it.
        {CodecId::Aac, 256, 44100, 1, 44100, 1, 99},  {CodecId::Aac, 128, 47000, 2, 48000, 2, 128},
        {CodecId::Aac, 128, 10000, 2, 11025, 2, 99},  {CodecId::Mp3, 320, 22050, 2, 22050, 2, 160},
        {CodecId::Mp3, 128, 44100, 6, 44100, 2, 128},
    };
    for (const auto& test : cases) {
        FfmpegCodecChoice choice;
        choice.type = VideoOutputType::Mkv;
        choice.video = CodecId::H264;
        choice.audio = test.codec;
        choice.audioKbps = test.kbps;
        choice.qualityMode = true;
        choice.quality = 23;
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(folder_.Path(L"film.mkv")));
        ASSERT_FALSE(writer.AddVideoStream(Format(64, 48, 25))->IsFailed());
        const SoundWriterRef sound = writer.AddAudioStream(test.rate, test.channels);
        ASSERT_TRUE(sound) << int(test.codec) << " " << test.rate;
        EXPECT_EQ(sound->SampleRate(), test.encodedRate);
        EXPECT_EQ(sound->Channels(), test.encodedChannels);
        EXPECT_EQ(writer.AudioKbps(), test.encodedKbps) << int(test.codec) << " " << test.rate;
    }
}

TEST_F(FfmpegWriterFiles, LeavesNothingOfAFilmThatFailed) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    const WideString path = folder_.Write(L"film.mp4", "older");
    FfmpegCodecChoice choice = FfmpegCodecChoice::FromSession({});
    {
        // Finished without a header: nothing was written.
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(path));
        EXPECT_FALSE(writer.Finish());
    }
    {
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(path));
        FrameSinkRef sink = writer.AddVideoStream(Format(64, 48, 25));
        ASSERT_TRUE(writer.WriteHeader());
        VideoFrame frame;
        frame.image = RasterImage(sink->Format().image.format, 64, 48);
        ASSERT_TRUE(frame.image.IsValid());
        EXPECT_TRUE(sink->WriteFrame(frame));
        // A cancel stops the next frame and the finish.
        task_.cancelled = true;
        frame.timeMs = 40;
        EXPECT_FALSE(sink->WriteFrame(frame));
        EXPECT_FALSE(sink->Finish());
    }
    EXPECT_EQ(folder_.Read(L"film.mp4"), "older");
    EXPECT_EQ(folder_.Names(), StringList{L"film.mp4"});
}

TEST_F(FfmpegWriterFiles, WritesAtABitRateWithSound) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    SessionCodecs codecs;
    codecs.type = VideoOutputType::Mkv;
    codecs.audio = CodecId::Mp3;
    codecs.audioKbps = 128;
    codecs.videoQuality.qualityMode = false;
    codecs.videoQuality.kbps = 800;
    FfmpegWriter writer(FfmpegCodecChoice::FromSession(codecs), &task_);
    const WideString path = folder_.Path(L"film.mkv");
    ASSERT_TRUE(writer.OpenFormat(path));
    FrameSinkRef sink = writer.AddVideoStream(Format(96, 64, 25));
    SoundWriterRef sound = writer.AddAudioStream(44100, 2);
    ASSERT_TRUE(sound);
    ASSERT_TRUE(writer.WriteHeader());
    VideoFrame frame;
    frame.image = RasterImage(sink->Format().image.format, 96, 64);
    ASSERT_TRUE(frame.image.IsValid());
    const std::vector<float> block(2 * 1764, 0.25f);
    for (int i = 0; i < 25; ++i) {
        frame.timeMs = i * 40;
        ASSERT_TRUE(sink->WriteFrame(frame)) << i;
        sound->Write(block.data(), 1764);
    }
    EXPECT_TRUE(sound->Finish());
    EXPECT_TRUE(sink->Finish());
    EXPECT_EQ(folder_.Names(), StringList{L"film.mkv"});
    EXPECT_GT(folder_.Read(L"film.mkv").size(), 1000u);
}

TEST(FfmpegWriterChoice, TakesTheQualityTableOrTheBitRate) {
    SessionCodecs codecs;
    codecs.videoQuality.qualityMode = true;
    codecs.videoQuality.level = 3;
    const FfmpegCodecChoice quality = FfmpegCodecChoice::FromSession(codecs);
    EXPECT_TRUE(quality.qualityMode);
    EXPECT_EQ(quality.quality, QualityValue(3, CodecId::H264));
    codecs.videoQuality.qualityMode = false;
    codecs.videoQuality.kbps = 1500;
    const FfmpegCodecChoice rate = FfmpegCodecChoice::FromSession(codecs);
    EXPECT_FALSE(rate.qualityMode);
    EXPECT_EQ(rate.videoKbps, 1500);
    codecs.type = VideoOutputType::Avi;
    EXPECT_EQ(FfmpegCodecChoice::FromSession(codecs).audio, CodecId::Mp3);
}

}  // namespace
}  // namespace vesk
