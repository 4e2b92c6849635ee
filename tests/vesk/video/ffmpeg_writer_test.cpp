/*
 * Tests the path from output settings to a finished film. FfmpegCodecChoice turns a session or a
 * settings record into codecs, rates and sizes, and FfmpegWriter carries that choice out. A writer
 * is driven in a fixed order: OpenFormat, AddVideoStream, AddAudioStream if there is sound,
 * WriteHeader, then pictures and samples, with the sound finished before the picture sink. The
 * plain tests check calculations and choices by themselves, while those on the component fixture
 * call EnsureFfmpegComponent first and write into its folder.
 */
#include "vesk/video/ffmpeg_writer.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {
namespace {

// The pictures are described as BGRA, but a writer may want another layout. Tests that write
// frames therefore build them in the format that the returned sink reports, not in this one. The
// default 1:1 shape means square pixels.
VideoFormat Format(int32_t width, int32_t height, double rate, int32_t aspectX = 1, int32_t aspectY = 1) {
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, width, height);
    format.image.SetAspectRatio(aspectX, aspectY);
    format.frameRate = rate;
    return format;
}

TEST(FfmpegWriter, FitsThePictureToContainerAndCodec) {
    // Where the shape must become square, a side grows instead of the other shrinking: 1280 at 4:3
    // is 1706.67, stored as 1706, and 480 lines at 3:4 become 640. Even sides depend on the codec
    // too: HuffYUV has its width evened from 321 to 322 but keeps 241 lines. RealMedia goes down
    // to its multiples, 322 to 320 and 243 to 240, and drops the 4:3 shape without widening.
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
        // RealMedia: square pixels, sides in multiples of 4, and the picture keeps its size.
        {Format(322, 243, 30), CodecId::Rv20, "rm", 320, 240, 1, 1},
        {Format(322, 240, 25, 4, 3), CodecId::Rv20, "rm", 320, 240, 1, 1},
    };
    for (const auto& test : cases) {
        const FfmpegPictureGeometry geometry = FfmpegGeometryFor(test.format, test.codec, test.container);
        EXPECT_EQ(geometry.width, test.width) << test.container;
        EXPECT_EQ(geometry.height, test.height) << test.container;
        EXPECT_EQ(geometry.aspectX, test.aspectX) << test.container;
        EXPECT_EQ(geometry.aspectY, test.aspectY) << test.container;
    }
    // With a size forced, the picture is stretched to it and its 4:3 shape is dropped. Only the
    // equality of the two aspect numbers is checked, so any way of writing a square pixel passes.
    const FfmpegPictureGeometry forced = FfmpegGeometryFor(Format(1280, 720, 30, 4, 3), CodecId::H264, "mp4", 320, 240);
    EXPECT_EQ(forced.width, 320);
    EXPECT_EQ(forced.aspectX, forced.aspectY);
    // Flash video keeps its rate in a byte.
    EXPECT_EQ(FfmpegGeometryFor(Format(320, 240, 300), CodecId::FlashVideo, "flv").timeBase, (Rational{1, 255}));
    // The same 300 frames a second in the same container, but with H.264, stay as they are: the
    // limit of 255 belongs to the Flash video codec, not to FLV.
    EXPECT_EQ(FfmpegGeometryFor(Format(320, 240, 300), CodecId::H264, "flv").timeBase, (Rational{1, 300}));
}

TEST(FfmpegWriter, GivesOnlyTheMpegEncodersThreadsAndLeavesRoomForOthersOpen) {
    // Plenty is 2 GiB. Short is one byte under 700 MiB, so it pins the exact limit below which
    // even MPEG-4 falls to a single thread.
    constexpr size_t Plenty = size_t{1} << 31, Short = (size_t{700} << 20) - 1;
    const struct {
        CodecId codec;
        size_t memory;
        int32_t open;
        int priority;
        int32_t threads;
    } cases[] = {
        {CodecId::Mpeg4, Plenty, 0, 0, 8},
        {CodecId::Mpeg4, Plenty, 1, 0, 7},  // The second of two opened in turn.
        {CodecId::Mpeg4, Plenty, 1, -1, 4},
        {CodecId::Mpeg4, Plenty, 2, -1, 2},
        {CodecId::Mpeg2Video, Plenty, 2, -1, 1},
        {CodecId::Mpeg1Video, Plenty, 3, 0, 4},
        {CodecId::H263Plus, Plenty, 1, 0, 7},
        {CodecId::H263, Plenty, 0, 0, 1},
        {CodecId::Mpeg4, Short, 0, 0, 1},
        {CodecId::HuffYuv, Plenty, 0, 0, 1},
        {CodecId::H264, Plenty, 0, 0, 1},
    };
    // The static overload takes memory, processor count, open encoders and priority as arguments,
    // so the result does not depend on the machine. With 8 processors MPEG-4 gets 8 threads, 7
    // once another encoder is open, and 4 if the priority is also lowered to -1.
    for (const auto& test : cases) {
        EXPECT_EQ(FfmpegLibrary::EncoderThreadCount(test.codec, test.memory, 8, test.open, test.priority), test.threads)
            << int(test.codec) << " with " << test.open << " open";
    }
}

TEST(FfmpegWriter, ChoosesTheEncodersClock) {
    const std::vector<Rational> none;
    // An empty list means that the encoder names no rates of its own. A rate of 0, as for a source
    // that gives none, counts as 30.
    EXPECT_EQ(FfmpegTimeBaseFor(25, CodecId::H264, none), (Rational{1, 25}));
    EXPECT_EQ(FfmpegTimeBaseFor(0, CodecId::H264, none), (Rational{1, 30}));
    // MPEG-2 takes only the rates of its standard: the exact one, else the nearest.
    EXPECT_EQ(FfmpegTimeBaseFor(30000.0 / 1001, CodecId::Mpeg2Video, none), (Rational{1001, 30000}));
    // 27 lies between the standard's 25 and 29.97. It is 2 away from the first and 2.97 from the
    // second, so 25 wins.
    EXPECT_EQ(FfmpegTimeBaseFor(27, CodecId::Mpeg2Video, none), (Rational{1, 25}));
    // MPEG-4 part 2 stores the clock in 16 bits.
    EXPECT_LE(FfmpegTimeBaseFor(1 / 0.0417123, CodecId::Mpeg4, none).den, 65535);
    // The pair of checks uses a rate of about 23.97 whose exact fraction needs a large
    // denominator. H.264 keeps that precision, which shows that the 16-bit limit is applied for
    // MPEG-4 alone and not to every codec.
    EXPECT_GT(FfmpegTimeBaseFor(1 / 0.0417123, CodecId::H264, none).den, 65535);
    // An encoder's own list ends where its rates stop rising.
    const std::vector<Rational> listed = {{10, 1}, {15, 1}, {5, 1}, {30, 1}};
    // The 5 after 15 ends the list, so only 10 and 15 count and the 30 behind it is not seen. That
    // is why 29, and even 30 itself, come out as 15.
    EXPECT_EQ(FfmpegTimeBaseFor(29, CodecId::H264, listed), (Rational{1, 15}));
    EXPECT_EQ(FfmpegTimeBaseFor(30, CodecId::H264, listed), (Rational{1, 15}));
    EXPECT_EQ(FfmpegTimeBaseFor(10, CodecId::H264, listed), (Rational{1, 10}));
}

TEST(FfmpegWriter, ConvertsSamplesAtFullScale) {
    // The last two values lie outside the range on purpose, to show that integer formats clamp
    // where a plain cast would overflow.
    const float samples[] = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    int16_t pcm16[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Signed16, reinterpret_cast<uint8_t*>(pcm16));
    // The scale is symmetric: 1.0 becomes 32767 and -1.0 becomes -32767, so -32768 is not used for
    // full scale. 0.5 gives 16383.5, which rounds to 16384 where truncation would give 16383.
    EXPECT_EQ(pcm16[0], 32767);
    EXPECT_EQ(pcm16[1], -32767);
    EXPECT_EQ(pcm16[2], 16384);
    EXPECT_EQ(pcm16[3], 32767);
    uint8_t pcm8[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Unsigned8, pcm8);
    // Unsigned samples are centred on 128: 128 + 127 is 255 and 128 - 127 is 1.
    EXPECT_EQ(pcm8[0], 255);
    EXPECT_EQ(pcm8[1], 1);
    int32_t pcm32[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Signed32, reinterpret_cast<uint8_t*>(pcm32));
    // A float has 24 bits of mantissa and cannot hold 2147483647, the nearest value being
    // 2147483648, which overflows an int32_t. The exact results here need the scaling done in a
    // wider type such as double.
    EXPECT_EQ(pcm32[0], 2147483647);
    EXPECT_EQ(pcm32[1], -2147483647);
    EXPECT_EQ(pcm32[2], 1073741824);
    EXPECT_EQ(pcm32[3], 2147483647);
    EXPECT_EQ(pcm32[4], -2147483647);
    float copied[5];
    ConvertFloatSamples(samples, EncoderSampleFormat::Float, reinterpret_cast<uint8_t*>(copied));
    // Float samples pass through bit for bit, so 2.0 and -3.0 are not clamped in this format.
    EXPECT_EQ(std::memcmp(copied, samples, sizeof samples), 0);
    EXPECT_EQ(BytesPerEncoderSample(EncoderSampleFormat::Signed32), 4);
}

using FfmpegWriterFiles = ComponentTest;

TEST_F(FfmpegWriterFiles, LimitsTheSoundToWhatItsCodecTakes) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // The AAC cap counts every channel: 4.5 x 11025 x 2 is 99,225 bit/s, so 128 becomes 99 in the
    // third row, while at 48 kHz in stereo the cap is 432 and 128 stands. Rates that the codec
    // lacks move to one it has, 47000 to 48000 and 10000 to 11025. In the AMR row the kbps column
    // holds bit/s, and 10200 comes back as 10.
    const struct {
        CodecId codec;
        int32_t kbps, rate, channels, forcedRate;
        int32_t encodedRate, encodedChannels, encodedKbps;
    } cases[] = {
        // AAC at most 4.5 bits a sample: 198 kbit/s for mono at 44.1 kHz, whose stream then takes half of it.
        {CodecId::Aac, 256, 44100, 1, 0, 44100, 1, 99},
        {CodecId::Aac, 128, 47000, 2, 0, 48000, 2, 128},
        {CodecId::Aac, 128, 10000, 2, 0, 11025, 2, 99},
        // MP3 above 160 kbit/s only for a source above 24 kHz, whatever rate it is encoded at.
        {CodecId::Mp3, 320, 22050, 2, 0, 22050, 2, 160},
        {CodecId::Mp3, 320, 22050, 2, 44100, 44100, 2, 160},
        {CodecId::Mp3, 320, 44100, 2, 22050, 22050, 2, 320},
        {CodecId::Mp3, 128, 44100, 6, 0, 44100, 2, 128},
        // Speech at the mode the settings name, in mono at 8 kHz.
        {CodecId::AmrNb, 10200, 44100, 2, 0, 8000, 1, 10},
    };
    for (const auto& test : cases) {
        FfmpegCodecChoice choice;
        choice.type = VideoOutputType::Mkv;
        choice.video = CodecId::H264;
        choice.audio = test.codec;
        choice.audioKbps = test.kbps;
        // 0 leaves the rate to the writer, which starts from the source's. A forced rate replaces
        // it, but the MP3 limit still looks at the source: 22050 forced up to 44100 stays at 160,
        // and 44100 forced down to 22050 keeps 320.
        choice.sampleRate = test.forcedRate;
        choice.qualityMode = true;
        choice.quality = 23;
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(folder_.Path(test.codec == CodecId::AmrNb ? L"film.3gp" : L"film.mkv")));
        ASSERT_FALSE(writer.AddVideoStream(Format(64, 48, 25))->IsFailed());
        const SoundWriterRef sound = writer.AddAudioStream(test.rate, test.channels);
        ASSERT_TRUE(sound) << int(test.codec) << " " << test.rate;
        // The caller must feed samples at the rate and channel count that the sound writer
        // reports, which can differ from those it asked for.
        EXPECT_EQ(sound->SampleRate(), test.encodedRate);
        EXPECT_EQ(sound->Channels(), test.encodedChannels);
        // The bit rate is read after AddAudioStream, since the limits depend on the rate and
        // channels settled there.
        EXPECT_EQ(writer.AudioKbps(), test.encodedKbps) << int(test.codec) << " " << test.rate;
    }
}

TEST_F(FfmpegWriterFiles, LeavesNothingOfAFilmThatFailed) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // A file already stands at the output path. Each block below gives up at a later or different
    // point, and each writer is destroyed at the end of its block, before the folder is looked at.
    const WideString path = folder_.Write(L"film.mp4", "older");
    FfmpegCodecChoice choice = FfmpegCodecChoice::FromSession({});
    {
        // Finished without a header: nothing was written.
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(path));
        // Finish has to report failure here, as a caller that took it for success would believe
        // the older file to be the new film.
        EXPECT_FALSE(writer.Finish());
    }
    {
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(path));
        FrameSinkRef sink = writer.AddVideoStream(Format(64, 48, 25));
        // From here the film has really been started, so this block is the one that would leave a
        // partial file or overwrite the older one.
        ASSERT_TRUE(writer.WriteHeader());
        VideoFrame frame;
        frame.image = RasterImage(sink->Format().image.format, 64, 48);
        ASSERT_TRUE(frame.image.IsValid());
        EXPECT_TRUE(sink->WriteFrame(frame));
        // A cancel stops the next frame and the finish.
        task_.cancelled = true;
        // The time moves on by one picture, 40 ms at 25 frames a second, so the refusal that
        // follows cannot be put down to a repeated time.
        frame.timeMs = 40;
        EXPECT_FALSE(sink->WriteFrame(frame));
        EXPECT_FALSE(sink->Finish());
    }
    {
        // A writer with nothing to encode the pictures with opens nothing.
        FfmpegWriter writer(FfmpegCodecChoice(), &task_);
        EXPECT_FALSE(writer.OpenFormat(path));
    }
    {
        // Pictures of a format that the library has no name for have no encoder.
        FfmpegWriter writer(choice, &task_);
        // Opening succeeds although nothing in this test has cleared the cancel flag, so the
        // refusal in the block above comes from the empty choice and not from the cancel.
        ASSERT_TRUE(writer.OpenFormat(path));
        VideoFormat indexed = Format(64, 48, 25);
        indexed.image = ImageInfo(PixelFormat::Indexed8, 64, 48);
        EXPECT_TRUE(writer.AddVideoStream(indexed)->IsFailed());
    }
    // Two separate promises: the older film keeps its content, and no temporary or partial file
    // stays beside it.
    EXPECT_EQ(folder_.Read(L"film.mp4"), "older");
    EXPECT_EQ(folder_.Names(), StringList{L"film.mp4"});
}

TEST_F(FfmpegWriterFiles, AFilmStartsAtItsFirstPictureWhenThatComesLate) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // A DV picture is a fixed 144,000 bytes, so the file's size counts the pictures.
    VideoOutputSettings pal(VideoOutputType::Dv);
    pal.dv.pal = true;
    // VP8 for a bit rate opens with the options that both modes share.
    VideoOutputSettings webmRate(VideoOutputType::Webm);
    webmRate.general.videoQuality.qualityMode = false;
    // At 25 frames a second a picture lasts 40 ms, so a start at 250 ms lies 6.25 pictures into
    // the film.
    for (const int64_t first : {int64_t{0}, int64_t{250}}) {
        const WideString name = first ? L"late.dv" : L"early.dv";
        {
            FfmpegWriter writer(FfmpegCodecChoice::FromSettings(pal), &task_);
            ASSERT_TRUE(writer.OpenFormat(folder_.Path(name)));
            FrameSinkRef sink = writer.AddVideoStream(Format(720, 576, 25));
            ASSERT_FALSE(sink->IsFailed());
            ASSERT_TRUE(writer.WriteHeader());
            VideoFrame frame;
            frame.image = RasterImage(sink->Format().image.format, 720, 576);
            frame.timeMs = first;
            EXPECT_TRUE(sink->WriteFrame(frame));
            EXPECT_TRUE(sink->Finish());
        }
        // One picture was written in each round. The late film holds two pictures, 2 x 144,000
        // bytes, and not the six or more that would fill the time from zero. The size is read
        // after the block has destroyed the writer.
        EXPECT_EQ(folder_.Read(name).size(), first ? 288'000u : 144'000u) << first;
    }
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
    // Sound for exactly one picture: 44100 / 25 is 1764 samples for each of two interleaved
    // channels, so 3528 floats. Write takes the count per channel, not the number of floats.
    const std::vector<float> block(2 * 1764, 0.25f);
    for (int i = 0; i < 25; ++i) {
        frame.timeMs = i * 40;
        ASSERT_TRUE(sink->WriteFrame(frame)) << i;
        sound->Write(block.data(), 1764);
    }
    // The sound is finished first so that its last samples are handed over before the sink's
    // Finish closes the film.
    EXPECT_TRUE(sound->Finish());
    EXPECT_TRUE(sink->Finish());
    // The writer is still alive here, so it is Finish, not the destructor, that must have left the
    // film under its final name with nothing beside it.
    EXPECT_EQ(folder_.Names(), StringList{L"film.mkv"});
    EXPECT_GT(folder_.Read(L"film.mkv").size(), 1000u);
}

TEST_F(FfmpegWriterFiles, PutsTheIndexInFrontOnlyForMpeg4PartTwoInMp4) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // The two rows differ in nothing but codec and name, so a difference in layout can only come
    // from the codec.
    const struct {
        const wchar_t* name;
        CodecId video;
        bool indexFirst;
    } cases[] = {
        {L"part2.mp4", CodecId::Mpeg4, true},
        {L"avc.mp4", CodecId::H264, false},
    };
    for (const auto& test : cases) {
        SessionCodecs codecs;
        codecs.type = VideoOutputType::Mp4;
        codecs.video = test.video;
        codecs.videoQuality.qualityMode = false;
        codecs.videoQuality.kbps = 500;
        {
            FfmpegWriter writer(FfmpegCodecChoice::FromSession(codecs), &task_);
            ASSERT_TRUE(writer.OpenFormat(folder_.Path(test.name))) << test.name;
            FrameSinkRef sink = writer.AddVideoStream(Format(96, 64, 25));
            ASSERT_FALSE(sink->IsFailed()) << test.name;
            ASSERT_TRUE(writer.WriteHeader()) << test.name;
            VideoFrame frame;
            frame.image = RasterImage(sink->Format().image.format, 96, 64);
            for (int i = 0; i < 5; ++i) {
                frame.timeMs = i * 40;
                ASSERT_TRUE(sink->WriteFrame(frame)) << test.name;
            }
            ASSERT_TRUE(sink->Finish()) << test.name;
        }
        const ByteString file = folder_.Read(test.name);
        // In MP4 the "moov" box holds the index and "mdat" the coded data. The first occurrence of
        // each name stands for the box's place. Both must be found before they are compared, since
        // npos would count as a place after everything else.
        const size_t index = file.find("moov"), pictures = file.find("mdat");
        ASSERT_NE(index, ByteString::npos) << test.name;
        ASSERT_NE(pictures, ByteString::npos) << test.name;
        // Comparing with the flag tests both directions: an index in front for H.264 fails just as
        // one behind does for MPEG-4 part 2.
        EXPECT_EQ(index < pictures, test.indexFirst) << test.name;
    }
}

// Bytes of a film of ten noisy pictures, written with that choice.
size_t FilmBytes(const FfmpegCodecChoice& choice, TaskContext& task, const WideString& path) {
    // Every failure on the way returns 0, which no finished film can have as its size, so the
    // caller can tell a failed run from a small film.
    FfmpegWriter writer(choice, &task);
    if (!writer.OpenFormat(path)) return 0;
    const FrameSinkRef sink = writer.AddVideoStream(Format(160, 120, 25));
    if (sink->IsFailed() || !writer.WriteHeader()) return 0;
    VideoFrame frame;
    frame.image = RasterImage(sink->Format().image.format, 160, 120);
    // The seed is the same for each call, so two films compared with each other hold identical
    // pictures. It is declared outside the picture loop, so each picture continues the sequence
    // and differs from the one before, leaving the encoder little to predict.
    uint32_t noise = 12345;
    for (int i = 0; i < 10; ++i) {
        for (int y = 0; y < 120; ++y) {
            uint8_t* row = frame.image.Row(y);
            // The unsigned multiplication wraps by definition. The top byte is taken because the
            // low bits of such a generator repeat after short periods.
            for (int x = 0; x < 160; ++x) row[x] = uint8_t((noise = noise * 1103515245 + 12345) >> 24);
        }
        frame.timeMs = i * 40;
        if (!sink->WriteFrame(frame)) return 0;
    }
    if (!sink->Finish()) return 0;
    // The size is asked for after Finish while the writer still exists. The low half is enough, as
    // ten pictures of 160 x 120 stay far below 4 GiB.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? size_t(data.nFileSizeLow) : 0;
}

TEST_F(FfmpegWriterFiles, EncodesAtTheQualityChosen) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // The scales run in opposite directions: for H.264, MPEG-4 and VP8 the smaller number is the
    // finer, for Theora the larger. The columns are therefore named by effect, not by value.
    const struct {
        CodecId codec;
        VideoOutputType type;
        const wchar_t* name;
        int32_t finer, coarser;
    } cases[] = {
        {CodecId::H264, VideoOutputType::Mkv, L"h264.mkv", 17, 45},
        {CodecId::Mpeg4, VideoOutputType::Mkv, L"mpeg4.mkv", 2, 16},
        {CodecId::Theora, VideoOutputType::Ogv, L"theora.ogv", 10, 0},
        {CodecId::Vp8, VideoOutputType::Webm, L"vp8.webm", 4, 45},
    };
    for (const auto& test : cases) {
        FfmpegCodecChoice choice;
        choice.type = test.type;
        choice.video = test.codec;
        choice.qualityMode = true;
        choice.maxKbps = 4000;
        choice.quality = test.finer;
        // The prefix goes in front of the name so that the extension, and with it a path fitting
        // the container, stays the same for both films.
        const size_t finer = FilmBytes(choice, task_, folder_.Path(WideString(L"finer-") + test.name));
        choice.quality = test.coarser;
        const size_t coarser = FilmBytes(choice, task_, folder_.Path(WideString(L"coarser-") + test.name));
        // Only the coarser film needs this check: if the finer one failed, its 0 could not exceed
        // one and a half times a positive size.
        ASSERT_GT(coarser, 0u) << test.name;
        // The margin of one half asks for a real effect: with a coarser film of 10,000 bytes the
        // finer one must exceed 15,000.
        EXPECT_GT(finer, coarser * 3 / 2) << test.name;
    }
}

TEST_F(FfmpegWriterFiles, TakesTheBitRateOfAQualityLevelFromThePicturesAsTheyCome) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    // The phone's H.263 at its level 3, its pictures forced to the section's small size.
    const FfmpegCodecChoice phone = FfmpegCodecChoice::FromSettings(VideoOutputSettings(VideoOutputType::ThreeGp));
    // Both are preconditions of the test. Without a rate taken from quality there is nothing to
    // compare, and without a forced size the source's and the encoded pictures would have the same
    // area.
    ASSERT_TRUE(phone.bitRateFromQuality);
    ASSERT_GT(phone.forcedWidth, 0);
    const struct {
        int32_t width, height;
        double frameRate, ruleRate;
    } cases[] = {
        {640, 480, 25, 25}, {1280, 720, 50, 50}, {640, 480, 0, 30},  // no rate given counts as 30 frames a second
    };
    for (const auto& test : cases) {
        FfmpegWriter writer(phone, &task_);
        ASSERT_TRUE(writer.OpenFormat(folder_.Path(L"phone.3gp")));
        // The header is not written: adding the stream already settles both the size and the bit
        // rate.
        ASSERT_FALSE(writer.AddVideoStream(Format(test.width, test.height, test.frameRate))->IsFailed());
        EXPECT_EQ(writer.Geometry().width, phone.forcedWidth);
        // The area is that of the incoming pictures, 640 x 480 or 1280 x 720, although the encoded
        // width is the forced one checked above. Using the forced size here would give every
        // source the same area.
        const std::optional<StreamBitRate> rule =
            BitRateFromQuality(CodecId::H263, uint32_t(test.width * test.height), test.ruleRate, phone.quality);
        ASSERT_TRUE(rule);
        EXPECT_EQ(writer.VideoBitRate(), int64_t{rule->kbps} * 1000) << test.width << " x " << test.height;
    }
}

// The sizes of the sound chunks of an AVI-like file, in their order; `padded`: chunks take an even number of bytes.
std::vector<uint32_t> SoundChunkSizes(const ByteString& file, bool padded) {
    // Walks the chunks one after another instead of searching for tags, because compressed data
    // could contain the same four bytes. The result is empty when there is no "movi" list.
    std::vector<uint32_t> sizes;
    size_t at = file.find("movi");
    if (at == ByteString::npos) return sizes;
    // Starts behind the four letters of the list's name. A chunk needs its whole 8-byte header,
    // tag and size, inside the file, so a cut-off end stops the walk without a read past it.
    for (at += 4; at + 8 <= file.size();) {
        const std::string_view tag(file.data() + at, 4);
        uint32_t size = 0;
        // Copied rather than read through a pointer, as unpadded chunks can put the size at an odd
        // address. The field is little-endian, as Windows machines are.
        std::memcpy(&size, file.data() + at + 4, 4);
        // "00dc" is a picture of stream 0 and "01wb" sound of stream 1, so callers must add the
        // video stream before the sound. Anything else, such as the index behind the data, ends
        // the walk.
        if (tag != "00dc" && tag != "01wb") break;
        if (tag == "01wb") sizes.push_back(size);
        // The stored size leaves out the filler byte: a chunk of 697 bytes is stepped over by 8 +
        // 698 when padded, and by 8 + 697 when not. The wrong choice lands one byte off and ends
        // the walk early.
        at += 8 + size + (padded ? size % 2 : 0);
    }
    return sizes;
}

TEST_F(FfmpegWriterFiles, EndsEverySecondOfAmvSoundWithABlock) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    const WideString path = folder_.Path(L"film.amv");
    {
        FfmpegWriter writer(FfmpegCodecChoice::FromSettings(VideoOutputSettings(VideoOutputType::Amv)), &task_);
        ASSERT_TRUE(writer.OpenFormat(path));
        const FrameSinkRef sink = writer.AddVideoStream(Format(128, 128, 16));
        const SoundWriterRef sound = writer.AddAudioStream(22050, 1);
        ASSERT_TRUE(sound);
        ASSERT_TRUE(writer.WriteHeader());
        VideoFrame frame;
        frame.image = RasterImage(sink->Format().image.format, 128, 128);
        int64_t written = 0;
        for (int i = 0; i < 32; ++i) {
            // Computed from the start each time, since a picture lasts 62.5 ms: the times run 0,
            // 62, 125, 187 and do not drift.
            frame.timeMs = i * 1000 / 16;
            ASSERT_TRUE(sink->WriteFrame(frame));
            // The sound of one picture, a 16th of a second.
            const int64_t end = int64_t(i + 1) * 22050 / 16;
            // The length is the difference of two running totals, because 22050 / 16 is 1378.125.
            // Most rounds give 1378 samples, but the eighth gives 11025 - 9646 = 1379, so the
            // sound does not arrive in the encoder's block sizes and the writer has to regroup it.
            const std::vector<float> tone(size_t(end - written), 0.25f);
            sound->Write(tone.data(), int(tone.size()));
            written = end;
        }
        ASSERT_TRUE(sound->Finish());
        ASSERT_TRUE(sink->Finish());
    }
    // A block of 1378 samples with each picture, 697 bytes; the 16th of each second holds the two samples left.
    const std::vector<uint32_t> blocks = SoundChunkSizes(folder_.Read(L"film.amv"), false);
    // At least 32, since only the two full seconds are of interest and a further block at the end
    // is allowed.
    ASSERT_GE(blocks.size(), 32u);
    // Sixteen blocks of 1378 cover 22048 of the 22050 samples, so blocks 15 and 31 take 1380. At
    // four bits a sample that is 690 bytes instead of 689, each with 8 bytes more: 698 against
    // 697.
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(blocks[i], i % 16 == 15 ? 698u : 697u) << i;
}

TEST_F(FfmpegWriterFiles, MakesTheLastFrameOfSoundWhole) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    FfmpegCodecChoice choice;
    choice.type = VideoOutputType::Avi;
    choice.video = CodecId::Mpeg4;
    choice.audio = CodecId::PcmS16Le;
    choice.qualityMode = true;
    choice.quality = 5;
    {
        FfmpegWriter writer(choice, &task_);
        ASSERT_TRUE(writer.OpenFormat(folder_.Path(L"film.avi")));
        const FrameSinkRef sink = writer.AddVideoStream(Format(64, 48, 25));
        const SoundWriterRef sound = writer.AddAudioStream(44100, 2);
        ASSERT_TRUE(sound);
        ASSERT_TRUE(writer.WriteHeader());
        VideoFrame frame;
        frame.image = RasterImage(sink->Format().image.format, 64, 48);
        ASSERT_TRUE(sink->WriteFrame(frame));
        const std::vector<float> tone(2000, 0.25f);
        // 1000 samples in each of two channels, far less than one frame, so nothing but Finish can
        // bring them into the file.
        sound->Write(tone.data(), 1000);
        ASSERT_TRUE(sound->Finish());
        ASSERT_TRUE(sink->Finish());
    }
    // 16-bit PCM goes in frames of 32 KiB of samples: 16384 stereo samples, 1000 of them sound.
    EXPECT_EQ(SoundChunkSizes(folder_.Read(L"film.avi"), true), std::vector<uint32_t>{65536});
}

TEST(FfmpegWriterChoice, TakesTheQualityTableOrTheBitRate) {
    SessionCodecs codecs;
    codecs.videoQuality.qualityMode = true;
    codecs.videoQuality.level = 3;
    const FfmpegCodecChoice quality = FfmpegCodecChoice::FromSession(codecs);
    EXPECT_TRUE(quality.qualityMode);
    // Compared with the table function instead of a number, so the test checks that the level is
    // looked up for H.264, the session's codec when none is set, and does not repeat the table.
    EXPECT_EQ(quality.quality, QualityValue(3, CodecId::H264));
    codecs.videoQuality.qualityMode = false;
    codecs.videoQuality.kbps = 1500;
    const FfmpegCodecChoice rate = FfmpegCodecChoice::FromSession(codecs);
    EXPECT_FALSE(rate.qualityMode);
    EXPECT_EQ(rate.videoKbps, 1500);
    // Only the container changes between the two choices, so the MP3 sound follows from AVI
    // itself.
    codecs.type = VideoOutputType::Avi;
    EXPECT_EQ(FfmpegCodecChoice::FromSession(codecs).audio, CodecId::Mp3);
}

TEST(FfmpegWriterChoice, ReadsEachOutputsOwnSection) {
    VideoOutputSettings phone(VideoOutputType::ThreeGp);
    VideoOutputSettings phoneMpeg4(VideoOutputType::ThreeGp);
    phoneMpeg4.threeGp.video = CodecId::Mpeg4;
    VideoOutputSettings phoneH264(VideoOutputType::ThreeGp);
    phoneH264.threeGp.video = CodecId::H264;
    VideoOutputSettings phoneRates(VideoOutputType::ThreeGp);
    // This flag switches the phone's H.263 from a rate derived from quality to the fixed 128 and
    // 256 kbit/s of its row. The forced 704 x 576 stays in both cases.
    phoneRates.threeGp.h263BitRate = true;
    VideoOutputSettings mpeg1(VideoOutputType::Mpg);
    mpeg1.mpg.video = CodecId::Mpeg1Video;
    VideoOutputSettings pal(VideoOutputType::Dv);
    pal.dv.pal = true;
    // VP8 for a bit rate opens with the options that both modes share.
    VideoOutputSettings webmRate(VideoOutputType::Webm);
    webmRate.general.videoQuality.qualityMode = false;
    VideoOutputSettings huffyuv(VideoOutputType::Avi);
    huffyuv.avi.pipelineCodec = 1;
    VideoOutputSettings unnumbered(VideoOutputType::Avi);
    unnumbered.avi.pipelineCodec = 7;
    VideoOutputSettings aviRate(VideoOutputType::Avi);
    aviRate.avi.pipelineCodec = 0;
    aviRate.avi.mpeg4.qualityMode = false;
    VideoOutputSettings recorderAc3(VideoOutputType::M2ts);
    recorderAc3.m2ts.audio = CodecId::Ac3;
    VideoOutputSettings xvidMobile(VideoOutputType::Xvid);
    xvidMobile.xvid.preset = 0;
    // Zeros mean that the choice leaves the value open: no forced size, no forced sample rate or
    // channel count, no rate named. The MPEG-4 phone row differs from the H.263 ones in this way,
    // having no forced picture size.
    const struct {
        VideoOutputSettings settings;
        CodecId video, audio;
        bool qualityMode;
        int32_t quality, videoKbps, maxKbps, audioKbps, sampleRate, channels, width, height;
    } cases[] = {
        {VideoOutputSettings(VideoOutputType::Mpg), CodecId::Mpeg2Video, CodecId::Mp2, false, 0, 4000, 9000, 128, 48000,
         2, 0, 0},
        {mpeg1, CodecId::Mpeg1Video, CodecId::Mp2, false, 0, 4000, 9000, 128, 48000, 2, 0, 0},
        // H.263 at its picture size, for a rate from that size; AMR at its mode in bit/s.
        {phone, CodecId::H263, CodecId::AmrNb, false, 3, 0, 0, 10200, 0, 0, 704, 576},
        {phoneRates, CodecId::H263, CodecId::AmrNb, false, 0, 128, 256, 10200, 0, 0, 704, 576},
        {phoneMpeg4, CodecId::Mpeg4, CodecId::AmrNb, true, 5, 0, 0, 10200, 0, 0, 0, 0},
        // The section's quality is MPEG-4's alone: another codec takes no rate from it, and the encoder its own.
        {phoneH264, CodecId::H264, CodecId::AmrNb, false, 0, 0, 0, 10200, 0, 0, 0, 0},
        {VideoOutputSettings(VideoOutputType::Dv), CodecId::Dv, CodecId::PcmS16Le, false, 0, 0, 0, 0, 48000, 2, 720,
         480},
        {pal, CodecId::Dv, CodecId::PcmS16Le, false, 0, 0, 0, 0, 48000, 2, 720, 576},
        {VideoOutputSettings(VideoOutputType::Divx), CodecId::Mpeg4, CodecId::Ac3, false, 0, 4000, 8000, 192, 0, 0, 0,
         0},
        {xvidMobile, CodecId::Mpeg4, CodecId::Ac3, false, 0, 1334, 8000, 192, 0, 0, 0, 0},
        {VideoOutputSettings(VideoOutputType::Amv), CodecId::Amv, CodecId::AdpcmImaAmv, true, 4, 0, 0, 64, 22050, 1,
         128, 128},
        // The quality flag holds without a scale to look the level up in.
        {huffyuv, CodecId::HuffYuv, CodecId::Mp3, true, -1, 0, 0, 192, 44100, 2, 0, 0},
        // A codec number the AVI section does not know means MPEG-4 part 2.
        {unnumbered, CodecId::Mpeg4, CodecId::Mp3, true, 5, 0, 0, 192, 44100, 2, 0, 0},
        // Its flag clear: the record's bit rate, and no quality value.
        {aviRate, CodecId::Mpeg4, CodecId::Mp3, false, 0, 8192, 0, 192, 44100, 2, 0, 0},
        {recorderAc3, CodecId::H264, CodecId::Ac3, false, 0, 0, 0, 0, 48000, 2, 0, 0},
    };
    for (const auto& test : cases) {
        const FfmpegCodecChoice choice = FfmpegCodecChoice::FromSettings(test.settings);
        // Shown with a failure to identify the row. Several rows share a type, four of them 3GP,
        // so the number narrows the row down but does not always name it.
        const int type = int(test.settings.type);
        // Each row must also be an output that the library writes. An output handled elsewhere
        // does not belong in this table, and some are checked after the loop.
        EXPECT_TRUE(IsFfmpegWriterOutput(test.settings)) << type;
        EXPECT_EQ(choice.video, test.video) << type;
        EXPECT_EQ(choice.audio, test.audio) << type;
        EXPECT_EQ(choice.qualityMode, test.qualityMode) << type;
        EXPECT_EQ(choice.quality, test.quality) << type;
        EXPECT_EQ(choice.videoKbps, test.videoKbps) << type;
        EXPECT_EQ(choice.maxKbps, test.maxKbps) << type;
        EXPECT_EQ(choice.audioKbps, test.audioKbps) << type;
        EXPECT_EQ(choice.sampleRate, test.sampleRate) << type;
        EXPECT_EQ(choice.channels, test.channels) << type;
        EXPECT_EQ(choice.forcedWidth, test.width) << type;
        EXPECT_EQ(choice.forcedHeight, test.height) << type;
    }
    // The table has no column for this. It tells the phone's quality 3 apart from an encoder's
    // scale value: it is a level from which a bit rate is derived, which is why qualityMode is
    // false in that row.
    EXPECT_TRUE(FfmpegCodecChoice::FromSettings(phone).bitRateFromQuality);
    EXPECT_EQ(FfmpegCodecChoice::FromSettings(VideoOutputSettings(VideoOutputType::Amv)).frameRate, 16);
    // H.264 in AVI is our own writer's, as are the DirectShow roads.
    EXPECT_FALSE(IsFfmpegWriterOutput(VideoOutputSettings(VideoOutputType::Avi)));
    // The same settings passed in the table with their route untouched. Changing the route alone
    // is enough to turn them away, and the choice then names no video codec.
    huffyuv.avi.route = 1;
    EXPECT_FALSE(IsFfmpegWriterOutput(huffyuv));
    EXPECT_EQ(FfmpegCodecChoice::FromSettings(huffyuv).video, CodecId::None);
}

TEST(FfmpegWriterChoice, ReadsTheGeneralSectionForTheCodecsOfEachType) {
    using enum VideoOutputType;
    // Shared by several checks in one row: no quality mode for pictures or sound, a sound rate of
    // 96, and channels not kept, which shows up as a maximum of 2.
    VideoOutputSettings rates(Mkv);
    rates.general.videoQuality.qualityMode = false;
    rates.general.audioQuality.qualityMode = false;
    rates.general.audioQuality.kbps = 96;
    rates.general.keepSourceChannels = false;
    VideoOutputSettings loud(Mp4);
    // Compared with the untouched MP4 row, this raises the AAC rate from 192 to 320 and changes
    // nothing else.
    loud.general.audioQuality.level = 4;
    VideoOutputSettings pspMpeg4(Mp4);
    pspMpeg4.mp4.psp = true;
    pspMpeg4.general.video = CodecId::Mpeg4;
    VideoOutputSettings pspH264(Mp4);
    // The flag alone is not enough: with H.264 left as the codec the choice comes back with psp
    // false, no forced size and no forced sample rate.
    pspH264.mp4.psp = true;
    VideoOutputSettings ipod(M4v);
    ipod.m4v.ipod = true;
    VideoOutputSettings vorbisInMp4(Mp4);
    vorbisInMp4.general.audio = CodecId::Vorbis;
    // The library column is the answer of IsFfmpegWriterOutput. Rows where it is false still
    // expect a complete choice, since FromSettings fills one in for these outputs too.
    const struct {
        VideoOutputSettings settings;
        CodecId video, audio;
        bool qualityMode, fromQuality;
        int32_t quality, videoKbps, audioQuality, audioKbps, sampleRate, maxChannels, width, height;
        bool psp, ipod, library;
    } cases[] = {
        // H.264 at its constant rate factor, AAC at the bit rate of its level: our own writers.
        {VideoOutputSettings(Mp4), CodecId::H264, CodecId::Aac, true, false, 23, 0, -1, 192, 0, 0, 0, 0, false, false,
         false},
        {loud, CodecId::H264, CodecId::Aac, true, false, 23, 0, -1, 320, 0, 0, 0, 0, false, false, false},
        {VideoOutputSettings(Flv), CodecId::H264, CodecId::Aac, true, false, 23, 0, -1, 192, 48000, 0, 0, 0, false,
         false, false},
        {rates, CodecId::H264, CodecId::Aac, false, false, 0, 1024, -1, 96, 0, 2, 0, 0, false, false, false},
        // Codecs without a scale take the rate of the level at their size; Theora, VP8 and Vorbis take their scale.
        {VideoOutputSettings(Swf), CodecId::FlashVideo, CodecId::Mp3, false, true, 3, 0, -1, 192, 0, 0, 0, 0, false,
         false, true},
        {VideoOutputSettings(Rm), CodecId::Rv20, CodecId::Ac3, false, true, 3, 0, -1, 192, 0, 0, 0, 0, false, false,
         true},
        {VideoOutputSettings(Ogv), CodecId::Theora, CodecId::Vorbis, true, false, 8, 0, 8, 0, 0, 0, 0, 0, false, false,
         true},
        {VideoOutputSettings(Webm), CodecId::Vp8, CodecId::Vorbis, true, true, 10, 0, 8, 0, 0, 0, 0, 0, false, false,
         true},
        // H.264 is always our session's, whatever the sound.
        {vorbisInMp4, CodecId::H264, CodecId::Vorbis, true, false, 23, 0, 8, 0, 0, 0, 0, 0, false, false, false},
        // The console's player with another codec than H.264; with H.264 it is our own writer's.
        {pspMpeg4, CodecId::Mpeg4, CodecId::Aac, true, false, 5, 0, -1, 192, 24000, 0, 480, 272, true, false, true},
        {pspH264, CodecId::H264, CodecId::Aac, true, false, 23, 0, -1, 192, 0, 0, 0, 0, false, false, false},
        {ipod, CodecId::H264, CodecId::Aac, true, false, 23, 0, -1, 192, 0, 0, 320, 240, false, true, false},
    };
    for (const auto& test : cases) {
        const FfmpegCodecChoice choice = FfmpegCodecChoice::FromSettings(test.settings);
        const int type = int(test.settings.type);
        EXPECT_EQ(choice.video, test.video) << type;
        EXPECT_EQ(choice.audio, test.audio) << type;
        EXPECT_EQ(choice.qualityMode, test.qualityMode) << type;
        // Separate from qualityMode: Flash video and RealMedia set only this one, Theora only the
        // other, and VP8 both, taking its scale value together with a rate derived from the
        // pictures.
        EXPECT_EQ(choice.bitRateFromQuality, test.fromQuality) << type;
        EXPECT_EQ(choice.quality, test.quality) << type;
        EXPECT_EQ(choice.videoKbps, test.videoKbps) << type;
        // The section names no maximum rate: the encoder allows twice the rate.
        EXPECT_EQ(choice.maxKbps, 0) << type;
        // Quality and bit rate exclude each other for the sound: in each row either audioQuality
        // is -1 and a rate is given, or Vorbis has its 8 and the rate is 0.
        EXPECT_EQ(choice.audioQuality, test.audioQuality) << type;
        EXPECT_EQ(choice.audioKbps, test.audioKbps) << type;
        EXPECT_EQ(choice.sampleRate, test.sampleRate) << type;
        EXPECT_EQ(choice.maxChannels, test.maxChannels) << type;
        EXPECT_EQ(choice.forcedWidth, test.width) << type;
        EXPECT_EQ(choice.forcedHeight, test.height) << type;
        EXPECT_EQ(choice.psp, test.psp) << type;
        EXPECT_EQ(choice.ipod, test.ipod) << type;
        EXPECT_EQ(IsFfmpegWriterOutput(test.settings), test.library) << type;
    }
    // These three are only asked about, not turned into a choice: WMV, GIF and AVI with another
    // route are not the library's outputs.
    VideoOutputSettings graph(Avi);
    graph.avi.route = 1;
    for (const VideoOutputSettings& settings : {VideoOutputSettings(Wmv), VideoOutputSettings(Gif), graph})
        EXPECT_FALSE(IsFfmpegWriterOutput(settings)) << int(settings.type);
}

TEST(FfmpegWriterChoice, FitsPlayerProfilesAndRatesFromQuality) {
    const PlayerPreset& hd = *DivxPreset(2);
    // The picture is scaled as a whole by the tighter side: 1920 x 1200 is bound by its height,
    // 720 / 1200 = 0.6, giving 1152 x 720, while 1920 x 800 is bound by its width, two thirds,
    // giving 533.3 lines. A picture that fits is not enlarged, as the third row shows.
    const struct {
        int32_t width, height, fittedWidth, fittedHeight;
        bool changed;
    } sizes[] = {
        {1920, 1200, 1152, 720, true},
        {1920, 800, 1280, 534, true},  // 533, made even.
        {1000, 400, 1000, 400, false},
        {2560, 1440, 1280, 720, true},
    };
    for (const auto& test : sizes) {
        int32_t width = test.width, height = test.height;
        double rate = 24;
        // Width, height and rate are changed in place, which is why each row is copied into
        // variables first. The result says whether anything had to change.
        EXPECT_EQ(FitToPreset(hd, width, height, rate), test.changed) << test.width << "x" << test.height;
        EXPECT_EQ(width, test.fittedWidth);
        EXPECT_EQ(height, test.fittedHeight);
        EXPECT_EQ(rate, 24);
    }
    int32_t width = 640, height = 480;
    double rate = 30;
    FitToPreset(*DivxPreset(1), width, height, rate);
    // Here the picture fits and the frame rate is what exceeds the profile, so the rate is lowered
    // from 30 to 25.
    EXPECT_EQ(rate, 25);
    // An unknown number gives a null pointer, so a number taken from settings has to be checked
    // before the preset is used. The calls above dereference directly because 1 and 2 are known to
    // exist.
    EXPECT_EQ(DivxPreset(4), nullptr);
    EXPECT_EQ(XvidPreset(-1), nullptr);

    const std::optional<StreamBitRate> at30 = BitRateFromQuality(CodecId::H263, 1280 * 720, 30, 2);
    ASSERT_TRUE(at30);
    EXPECT_EQ(at30->kbps, 2502);
    // The maximum is one and a half times the rate: 2502 x 1.5 is 3753.
    EXPECT_EQ(at30->maxKbps, 3753);
    // The rate follows the frame rate in proportion, 2502 x 29.97 / 30 being about 2499. The
    // picture size picks the table row, and the row matters more: with 719 lines the formula below
    // gives 2250, a drop far larger than one line in 720 would explain.
    EXPECT_EQ(BitRateFromQuality(CodecId::H263, 1280 * 720, 29.97, 2)->kbps, 2499);
    // One line fewer falls into the row below.
    EXPECT_EQ(BitRateFromQuality(CodecId::H263, 1280 * 719, 30, 2)->kbps,
              int32_t(1280.0 * 719 / 409440 * 30 * 0.03336666666666667 * 1000));
    // H.264 has no such rule, and the result is empty rather than zero. Callers must test it
    // before reading a rate, as is done with at30 above.
    EXPECT_FALSE(BitRateFromQuality(CodecId::H264, 1280 * 720, 30, 2));
}

TEST_F(FfmpegWriterFiles, OpensTheOutputsThatOnlyTheLibraryWrites) {
    ASSERT_TRUE(EnsureFfmpegComponent(task_));
    VideoOutputSettings pspMpeg4(VideoOutputType::Mp4);
    pspMpeg4.mp4.psp = true;
    pspMpeg4.general.video = CodecId::Mpeg4;
    VideoOutputSettings wideNtsc(VideoOutputType::Dv);
    // Wide DV stores the same 720 x 480 and changes only the pixel shape: 720 x 32 / 27 is 853.3,
    // which to 480 lines is 16:9. For PAL, 720 x 16 / 15 is 768, which to 576 lines is 4:3.
    wideNtsc.dv.wide = true;
    VideoOutputSettings pal(VideoOutputType::Dv);
    pal.dv.pal = true;
    // VP8 for a bit rate opens with the options that both modes share.
    VideoOutputSettings webmRate(VideoOutputType::Webm);
    webmRate.general.videoQuality.qualityMode = false;
    VideoOutputSettings vp9Rate(VideoOutputType::Webm);
    vp9Rate.general.video = CodecId::Vp9;
    vp9Rate.general.videoQuality.qualityMode = false;
    vp9Rate.general.videoQuality.kbps = 500;
    VideoOutputSettings huffyuv(VideoOutputType::Avi);
    huffyuv.avi.pipelineCodec = 1;
    VideoOutputSettings phoneH264(VideoOutputType::ThreeGp);
    phoneH264.threeGp.video = CodecId::H264;
    // The columns hold what the streams must report back, not what goes in: each row is given the
    // same source of 320 x 240 at 30 frames a second with 44.1 kHz stereo sound.
    const struct {
        const wchar_t* name;
        VideoOutputSettings settings;
        int32_t width, height, aspectX, aspectY;
        double rate;
        int32_t sampleRate, channels;
    } cases[] = {
        // DV's own pictures, whatever comes in, with the pixel shape that shows them at 4:3 or 16:9.
        {L"film.dv", wideNtsc, 720, 480, 32, 27, 30000.0 / 1001, 48000, 2},
        {L"pal.dv", pal, 720, 576, 16, 15, 25, 48000, 2},
        {L"film.amv", VideoOutputSettings(VideoOutputType::Amv), 128, 128, 1, 1, 16, 22050, 1},
        {L"film.3gp", VideoOutputSettings(VideoOutputType::ThreeGp), 704, 576, 1, 1, 30, 8000, 1},
        // H.264 in a phone's film takes no rate from the section: the encoder chooses its own.
        {L"h264.3gp", phoneH264, 320, 240, 1, 1, 30, 8000, 1},
        {L"film.mpg", VideoOutputSettings(VideoOutputType::Mpg), 320, 240, 1, 1, 30, 48000, 2},
        // The home-theatre profile plays at most 25 frames a second.
        {L"film.divx", VideoOutputSettings(VideoOutputType::Divx), 320, 240, 1, 1, 25, 44100, 2},
        {L"film.swf", VideoOutputSettings(VideoOutputType::Swf), 320, 240, 1, 1, 30, 44100, 2},
        {L"film.rm", VideoOutputSettings(VideoOutputType::Rm), 320, 240, 1, 1, 30, 44100, 2},
        {L"film.ogv", VideoOutputSettings(VideoOutputType::Ogv), 320, 240, 1, 1, 30, 44100, 2},
        {L"film.webm", VideoOutputSettings(VideoOutputType::Webm), 320, 240, 1, 1, 30, 44100, 2},
        {L"rate.webm", webmRate, 320, 240, 1, 1, 30, 44100, 2},
        {L"vp9.webm", vp9Rate, 320, 240, 1, 1, 30, 44100, 2},
        {L"lossless.avi", huffyuv, 320, 240, 1, 1, 30, 44100, 2},
        // The console's one picture size and rate, and its sound at 24 kHz.
        {L"psp.mp4", pspMpeg4, 320, 240, 1, 1, 30000.0 / 1001, 24000, 2},
    };
    for (const auto& test : cases) {
        FfmpegWriter writer(FfmpegCodecChoice::FromSettings(test.settings), &task_);
        ASSERT_TRUE(writer.OpenFormat(folder_.Path(test.name))) << test.name;
        const FrameSinkRef sink = writer.AddVideoStream(Format(320, 240, 30));
        ASSERT_FALSE(sink->IsFailed()) << test.name;
        // The sink's format is what callers have to deliver, so any forced size, shape or rate
        // must be visible here before the first picture.
        const ImageInfo& image = sink->Format().image;
        EXPECT_EQ(image.width, test.width) << test.name;
        EXPECT_EQ(image.height, test.height) << test.name;
        EXPECT_EQ(image.aspectX, test.aspectX) << test.name;
        EXPECT_EQ(image.aspectY, test.aspectY) << test.name;
        EXPECT_NEAR(sink->Format().frameRate, test.rate, 1e-9) << test.name;
        const SoundWriterRef sound = writer.AddAudioStream(44100, 2);
        ASSERT_TRUE(sound) << test.name;
        EXPECT_EQ(sound->SampleRate(), test.sampleRate) << test.name;
        EXPECT_EQ(sound->Channels(), test.channels) << test.name;
        // Written once both streams are in place, because the header describes them all. A codec
        // that the container refuses would show here.
        EXPECT_TRUE(writer.WriteHeader()) << test.name;
        // A second of sound at once is many of the encoder's frames.
        const std::vector<float> second(size_t(sound->SampleRate()) * size_t(sound->Channels()), 0.25f);
        // The vector holds rate x channels floats, 96,000 for 48 kHz stereo, while the count
        // passed is per channel, 48,000.
        sound->Write(second.data(), sound->SampleRate());
        // Write is called for its effect alone, so an encoder's error has to be asked for
        // afterwards. No picture is written and nothing is finished: each writer is destroyed in
        // the middle of its film.
        EXPECT_FALSE(sound->HasFailed()) << test.name;
    }
}

}  // namespace
}  // namespace vesk
