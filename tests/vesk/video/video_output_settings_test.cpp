/*
 * Checks how a video output's settings record turns into the codec description that an encode
 * session works from, and what other decisions hang on the same record. Most tests build a record
 * from an output type, change some fields of its sections, and compare the description or the
 * muxer chosen from it with a table. Others check the stored defaults, the rules for frame rate
 * and picture size, the encoder components an output needs, and a few integer helpers. Record
 * construction fills in defaults, so the tests set their fields afterwards, and the type decides
 * which section counts.
 */
#include "vesk/video/video_output_settings.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/video_writer.h"

namespace vesk {
namespace {

// Describes the settings and records a test failure if that is refused. It uses EXPECT because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
// After a failure the caller goes on with whatever was filled in. Types that are meant to be
// refused must call DescribeOutputCodecs directly.
SessionCodecs Described(const VideoOutputSettings& settings) {
    SessionCodecs codecs;
    EXPECT_TRUE(DescribeOutputCodecs(settings, codecs)) << int(settings.type);
    return codecs;
}

// The comparison is case-sensitive and needs the whole extension at the end of the path: a.MP4 and
// a.mp44 are both Unknown. A dot in a folder name does not count, so C:\v.mp4\film has no
// extension. Two extensions can differ from the type's name, as .asf gives Wmv.
TEST(VideoOutputSettings, TakesTheTypeFromTheExtensionAsWritten) {
    const struct {
        const wchar_t* path;
        VideoOutputType type;
    } cases[] = {
        {L"C:\\films\\a.mp4", VideoOutputType::Mp4},
        {L"a.mkv", VideoOutputType::Mkv},
        {L"a.m2ts", VideoOutputType::M2ts},
        {L"a.asf", VideoOutputType::Wmv},
        {L"a.gif", VideoOutputType::Gif},
        {L"a.webm", VideoOutputType::Webm},
        {L"a.MP4", VideoOutputType::Unknown},
        {L"C:\\v.mp4\\film", VideoOutputType::Unknown},
        {L"a.mp44", VideoOutputType::Unknown},
        {L"film", VideoOutputType::Unknown},
    };
    for (const auto& test : cases) EXPECT_EQ(OutputTypeFromExtension(test.path), test.type) << test.path;
}

// A sample rate of 0 in the table means that the description sets no rate of its own. AVI and the
// recorder stream do fix one, 44,100 and 96,000.
TEST(VideoOutputSettings, DescribesWhatOurWritersMake) {
    const struct {
        VideoOutputType type;
        CodecId audio;
        int32_t sampleRate;
        MuxerKind muxer;
    } cases[] = {
        {VideoOutputType::Mp4, CodecId::Aac, 0, MuxerKind::Mp4},
        {VideoOutputType::Mov, CodecId::Aac, 0, MuxerKind::Mp4},
        {VideoOutputType::Mkv, CodecId::Aac, 0, MuxerKind::Ffmpeg},
        {VideoOutputType::Avi, CodecId::Mp3, 44'100, MuxerKind::Avi},
        {VideoOutputType::M2ts, CodecId::PcmBluray, 96'000, MuxerKind::TransportStream},
        // Windows Media's sound is what the runtime offers, and there is none here.
        {VideoOutputType::Wmv, CodecId::None, 0, MuxerKind::Ffmpeg},
    };
    for (const auto& test : cases) {
        const SessionCodecs codecs = Described(VideoOutputSettings(test.type));
        EXPECT_EQ(codecs.audio, test.audio) << int(test.type);
        EXPECT_EQ(codecs.sampleRate, test.sampleRate) << int(test.type);
        // The muxer is chosen from the description alone, so everything that separates one writer
        // from another has to be carried over from the settings.
        EXPECT_EQ(EncodeSession::ChooseMuxer(codecs), test.muxer) << int(test.type);
        // Windows Media takes its own, and the transport stream's PCM has none.
        if (test.muxer != MuxerKind::None && test.type != VideoOutputType::Wmv && test.type != VideoOutputType::M2ts) {
            EXPECT_EQ(codecs.audioKbps, 192) << int(test.type);
        }
    }
    // Of a recorder stream, where its clock starts; of an .mp4, the handheld console's flavour.
    VideoOutputSettings recorder(VideoOutputType::M2ts);
    recorder.m2ts.startMs = 1500;
    EXPECT_EQ(Described(recorder).startMs, 1500);
    // Its clip information says 16:9 by the settings' flag, not by the picture's shape.
    EXPECT_TRUE(Described(recorder).wide);
    recorder.m2ts.wide = false;
    EXPECT_FALSE(Described(recorder).wide);
    // Its form: only the recorders' form goes to our own stream writer.
    EXPECT_EQ(EncodeSession::ChooseMuxer(Described(recorder)), MuxerKind::TransportStream);
    // Only this flag changes between the two muxer checks, so it alone takes the stream from the
    // transport stream writer to None.
    recorder.m2ts.bluray = false;
    EXPECT_EQ(EncodeSession::ChooseMuxer(Described(recorder)), MuxerKind::None);
    VideoOutputSettings handheld(VideoOutputType::Mp4);
    handheld.mp4.psp = true;
    EXPECT_TRUE(Described(handheld).psp);
    // The type is switched on a finished record, so mp4.psp is still true and m4v.psp is set as
    // well. The result is false all the same: the flavour belongs to the Mp4 type, and neither
    // flag brings it to M4v.
    handheld.type = VideoOutputType::M4v;
    handheld.m4v.psp = true;
    EXPECT_FALSE(Described(handheld).psp);
}

TEST(VideoOutputSettings, WindowsMediaGoesToTheSystemsEncodersAndFfmpegsMuxer) {
    VideoOutputSettings settings(VideoOutputType::Wmv);
    // The first entry names std::pair and so gives the list its element type; the bare braces
    // after it convert to that type. Choice 3 lies past the known codecs and describes no video
    // codec, yet the muxer and the asf format stay the same, because they follow from the output
    // type.
    for (const auto& [choice, codec] :
         {std::pair{0, CodecId::Wmv2}, {1, CodecId::Wmv3}, {2, CodecId::Mss2}, {3, CodecId::None}}) {
        settings.wmv.videoCodec = choice;
        settings.wmv.bitRate = 4'096'000;
        settings.wmv.quality = 70;
        const SessionCodecs codecs = Described(settings);
        EXPECT_EQ(codecs.video, codec) << choice;
        EXPECT_EQ(codecs.videoBitRate, 4'096'000);
        EXPECT_EQ(codecs.quality, 70);
        EXPECT_EQ(EncodeSession::ChooseMuxer(codecs), MuxerKind::Ffmpeg);
        EXPECT_STREQ(EncodeSession::FfmpegFormatName(codecs), "asf");
        EXPECT_TRUE(EncodeSession::NeedsFfmpegComponent(codecs));
    }
    // The pictures of 3840 x 2160 and more go to the session first, on Windows Vista and later.
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 3840, 2160);
    // This check has to come before the version override below, which stays in force until the end
    // of the test.
    EXPECT_FALSE(TriesEncoderPipelineFirst(settings, frames)) << "Wine counts as older";
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    EXPECT_TRUE(TriesEncoderPipelineFirst(settings, frames));
    // One line short of 2160 turns the answer around, while the wider 4096 x 2160 below passes, so
    // the size is a lower limit and not an exact match. The last check keeps those large frames
    // and changes only the type, which is enough to refuse.
    frames.image = ImageInfo(PixelFormat::Bgra32, 3840, 2159);
    EXPECT_FALSE(TriesEncoderPipelineFirst(settings, frames));
    frames.image = ImageInfo(PixelFormat::Bgra32, 4096, 2160);
    EXPECT_TRUE(TriesEncoderPipelineFirst(settings, frames));
    EXPECT_FALSE(TriesEncoderPipelineFirst(VideoOutputSettings(VideoOutputType::Mp4), frames));
}

TEST(VideoOutputSettings, TheResolutionChoiceSetsOnlyTheQuality) {
    for (const VideoOutputType type : {VideoOutputType::Mp4, VideoOutputType::Avi, VideoOutputType::Mkv}) {
        // Each entry holds the choice, the expected level and the top quality mark. Choice 0 gives
        // level 4 and is the only one with the mark; choice 3 gives the same as choice 1. Reading
        // the result through the description also proves that the choice reached the section that
        // the type really uses, which for AVI is not the general one.
        for (const auto& [choice, level, top] : {std::tuple{0, 4, 1}, {1, 3, 0}, {2, 1, 0}, {3, 3, 0}}) {
            VideoOutputSettings settings(type);
            ApplyResolutionToOutputSettings(settings, choice);
            const EncodingQuality quality = Described(settings).videoQuality;
            EXPECT_EQ(quality.level, level) << int(type) << " " << choice;
            EXPECT_EQ(quality.topQuality, top) << int(type) << " " << choice;
        }
    }
    VideoOutputSettings m2ts(VideoOutputType::M2ts);
    ApplyResolutionToOutputSettings(m2ts, 2);
    // Choice 2 gives level 1 for the types above, but the recorder stream's own section reads 3.
    EXPECT_EQ(m2ts.m2ts.h264.level, 3);
}

TEST(VideoOutputSettings, TheResolutionChoiceSetsTheBitRateOfWindowsMedia) {
    // Choices 3 and -1 give the same values as choice 0 here, whereas for the other types choice 3
    // matches choice 1.
    for (const auto& [choice, bitRate, quality] : {std::tuple{0, 8'192'000, 100},
                                                   {1, 4'096'000, 70},
                                                   {2, 1'024'000, 30},
                                                   {3, 8'192'000, 100},
                                                   {-1, 8'192'000, 100}}) {
        VideoOutputSettings settings(VideoOutputType::Wmv);
        // A rate that no row expects, so a choice that left the field untouched would be noticed.
        settings.wmv.bitRate = 123;
        ApplyResolutionToOutputSettings(settings, choice);
        EXPECT_EQ(settings.wmv.bitRate, bitRate) << choice;
        EXPECT_EQ(settings.wmv.quality, quality) << choice;
    }
}

TEST(VideoOutputSettings, DescribesEachTypesCodecsAsItsSectionGivesThem) {
    using enum VideoOutputType;
    // In an .flv the picture codec also decides the sound: with H.264 it is 44,100 Hz with the
    // channels left open, with Flash video 22,050 Hz mono.
    VideoOutputSettings flashVideo(Flv);
    flashVideo.general.video = CodecId::FlashVideo;
    VideoOutputSettings handheld(Mp4);
    handheld.mp4.psp = true;
    // The handheld flavour fixes 24,000 Hz only together with MPEG-4 pictures. The H.264 record
    // below has the same flag and keeps a rate of 0.
    handheld.general.video = CodecId::Mpeg4;
    VideoOutputSettings handheldH264(Mp4);
    handheldH264.mp4.psp = true;
    VideoOutputSettings unknownLevel(Mkv);
    // Both levels are outside the scale, one above and one below, to show that either side ends at
    // the middle value.
    unknownLevel.general.videoQuality.level = 7;
    unknownLevel.general.audioQuality.level = -1;
    // This shows up as a limit, not as a count: maxChannels becomes 2 while channels stays 0 in
    // the table.
    unknownLevel.general.keepSourceChannels = false;
    // Global headers are expected for the .flv, .mp4 and .mkv rows and for none of the others. A 0
    // for the rate or the channels means that the description leaves them open.
    const struct {
        const char* name;
        VideoOutputSettings settings;
        CodecId video;
        CodecId audio;
        int32_t sampleRate;
        int32_t channels;
        bool globalHeaders;
    } cases[] = {
        {"flv", VideoOutputSettings(Flv), CodecId::H264, CodecId::Aac, 44'100, 0, true},
        {"flv with Flash video", flashVideo, CodecId::FlashVideo, CodecId::Aac, 22'050, 1, true},
        {"psp mp4 of MPEG-4", handheld, CodecId::Mpeg4, CodecId::Aac, 24'000, 0, true},
        {"psp mp4 of H.264", handheldH264, CodecId::H264, CodecId::Aac, 0, 0, true},
        {"mkv", unknownLevel, CodecId::H264, CodecId::Aac, 0, 0, true},
        {"swf", VideoOutputSettings(Swf), CodecId::FlashVideo, CodecId::Mp3, 0, 0, false},
        {"rm", VideoOutputSettings(Rm), CodecId::Rv20, CodecId::Ac3, 0, 0, false},
        {"webm", VideoOutputSettings(Webm), CodecId::Vp8, CodecId::Vorbis, 0, 0, false},
        {"mpg", VideoOutputSettings(Mpg), CodecId::Mpeg2Video, CodecId::Mp2, 0, 0, false},
        {"3gp", VideoOutputSettings(ThreeGp), CodecId::H263, CodecId::AmrNb, 0, 0, false},
        {"gif", VideoOutputSettings(Gif), CodecId::Gif, CodecId::None, 0, 0, false},
        {"dv", VideoOutputSettings(Dv), CodecId::Dv, CodecId::PcmS16Le, 0, 0, false},
        {"m2ts", VideoOutputSettings(M2ts), CodecId::H264, CodecId::PcmBluray, 96'000, 2, false},
        {"unlisted", VideoOutputSettings(Unlisted), CodecId::H264, CodecId::Aac, 22'050, 0, false},
        {"divx", VideoOutputSettings(Divx), CodecId::Mpeg4, CodecId::Ac3, 0, 0, false},
        {"amv", VideoOutputSettings(Amv), CodecId::Amv, CodecId::AdpcmImaAmv, 0, 0, false},
    };
    for (const auto& test : cases) {
        const SessionCodecs codecs = Described(test.settings);
        EXPECT_EQ(codecs.video, test.video) << test.name;
        EXPECT_EQ(codecs.audio, test.audio) << test.name;
        EXPECT_EQ(codecs.sampleRate, test.sampleRate) << test.name;
        EXPECT_EQ(codecs.channels, test.channels) << test.name;
        EXPECT_EQ(codecs.globalHeaders, test.globalHeaders) << test.name;
    }
    // The library's writer takes the rates of these from their own sections: the description names only codecs.
    for (const VideoOutputType type : {Mpg, ThreeGp, Dv, Divx, Xvid, Amv}) {
        const SessionCodecs codecs = Described(VideoOutputSettings(type));
        EXPECT_EQ(codecs.audioKbps, 0) << int(type);
        EXPECT_EQ(codecs.videoQuality.kbps, 0) << int(type);
        EXPECT_EQ(codecs.videoQuality.level, 0) << int(type);
    }
    // A level outside the scale counts as its middle, for the pictures and the sound.
    const SessionCodecs mkv = Described(unknownLevel);
    EXPECT_EQ(mkv.videoQuality.level, 3);
    EXPECT_EQ(mkv.audioKbps, 192);
    EXPECT_EQ(mkv.maxChannels, 2);

    // Nothing here writes these; an AVI through DirectShow is described without codecs.
    for (const VideoOutputType type : {Unknown, Reserved, Dpg, Apng}) {
        // Called directly and not through Described, which would report the expected refusal as a
        // failure.
        SessionCodecs codecs;
        EXPECT_FALSE(DescribeOutputCodecs(VideoOutputSettings(type), codecs)) << int(type);
    }
    // An empty description is still a success here. Callers must therefore tell a refused type,
    // which returns false, from an AVI of route 1, which returns true with both codecs None.
    VideoOutputSettings graph(Avi);
    graph.avi.route = 1;
    const SessionCodecs throughGraph = Described(graph);
    EXPECT_EQ(throughGraph.video, CodecId::None);
    EXPECT_EQ(throughGraph.audio, CodecId::None);
}

TEST(VideoOutputSettings, AnAvisSoundKeepsItsWholeBitRateWithAnyNumberOfChannels) {
    // The described rate is scaled against the channel count so that AudioBitRate arrives at 192
    // again: 384 x 1, 192 x 2 and 128 x 3 all make 384, which is twice 192. A change to the
    // scaling on one side needs the same change on the other.
    for (const auto& [channels, described] : {std::pair{1, 384}, {2, 192}, {3, 128}}) {
        VideoOutputSettings settings(VideoOutputType::Avi);
        settings.avi.channels = uint8_t(channels);
        const SessionCodecs codecs = Described(settings);
        EXPECT_EQ(codecs.audioKbps, described) << channels;
        EXPECT_EQ(EncodeSession::AudioBitRate(codecs.audio, codecs.audioKbps, codecs.sampleRate, channels), 192)
            << channels;
    }
    for (const auto& [pipeline, video] :
         {std::pair{0, CodecId::Mpeg4}, {1, CodecId::HuffYuv}, {2, CodecId::H264}, {3, CodecId::None}}) {
        VideoOutputSettings settings(VideoOutputType::Avi);
        settings.avi.pipelineCodec = pipeline;
        // Set on every pass but checked only for MPEG-4, where it proves that the level comes from
        // that codec's own section and not from the H.264 one.
        settings.avi.mpeg4.level = 1;
        const SessionCodecs codecs = Described(settings);
        EXPECT_EQ(codecs.video, video) << pipeline;
        EXPECT_EQ(codecs.videoQuality.qualityMode, video == CodecId::Mpeg4 || video == CodecId::H264) << pipeline;
        if (video == CodecId::Mpeg4) {
            EXPECT_EQ(codecs.videoQuality.level, 1);
        }
    }
}

TEST(VideoOutputSettings, EachTypeStartsFromItsDefaults) {
    // Both stand before the first record and last for the whole test, because building an Xvid
    // record writes to the settings and creates a file in the user data folder.
    const ScratchSettings registry;
    const ScratchDataFolders folders;
    const VideoOutputSettings mp4(VideoOutputType::Mp4);
    EXPECT_FALSE(mp4.picture.setSize);
    EXPECT_FALSE(mp4.picture.setRate);
    EXPECT_FALSE(mp4.picture.constantRate);
    EXPECT_EQ(mp4.picture.width, 768);
    EXPECT_EQ(mp4.picture.height, 576);
    EXPECT_EQ(mp4.picture.frameRate, 30.0);
    EXPECT_EQ(mp4.general.videoQuality.kbps, 1024);
    EXPECT_EQ(mp4.general.videoQuality.carried1, 5000);
    EXPECT_EQ(mp4.section, L"VideoOutput");

    const VideoOutputSettings avi(VideoOutputType::Avi);
    EXPECT_EQ(avi.avi.waveFormatFile, JoinPath(CreateUserDataFolder(), L"VideoOutput_AVI.wff"));
    // Only the type's own sections take their defaults; the others keep what a new record holds.
    EXPECT_EQ(avi.avi.h264.kbps, 8192);
    EXPECT_EQ(avi.general.videoQuality.kbps, 0);
    EXPECT_EQ(avi.general.videoQuality.carried1, 0);
    EXPECT_EQ(avi.m2ts.h264.kbps, 0);
    EXPECT_EQ(mp4.avi.mpeg4.kbps, 0);
    EXPECT_EQ(mp4.threeGp.mpeg4.kbps, 0);
    // A section that took no defaults still has quality mode on and level 3, so a bit rate of 0 is
    // what marks it as untouched.
    EXPECT_TRUE(mp4.avi.h264.qualityMode);
    EXPECT_EQ(mp4.avi.h264.level, 3);
    EXPECT_FALSE(FileExists(avi.avi.waveFormatFile)) << "the AVI's format file is only named";

    // An Xvid output empties its compressor and keeps the default sound format in a file of its own.
    ASSERT_TRUE(WriteSettingString(L"VideoOutput", L"XVID_DirectShow_EncoderMoniker", L"@device:cm:old"));
    const VideoOutputSettings xvid(VideoOutputType::Xvid);
    const WideString formatFile = JoinPath(CreateUserDataFolder(), L"VideoOutput_XVID.wff");
    EXPECT_EQ(ReadSettingString(L"VideoOutput", L"XVID_DirectShow_EncoderMoniker", L"none"), L"");
    EXPECT_EQ(ReadSettingString(L"VideoOutput", L"XVID_DirectShow_WaveFileFormatPath"), formatFile);
    EXPECT_EQ(xvid.xvidDirectShow.waveFormatFile, formatFile);
    const std::optional<ByteBuffer> bytes = ReadWholeFile(formatFile, 1000);
    // These have to be ASSERT checks, because the lines after them dereference the results.
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1028u);
    const std::optional<WaveFormatBlock> block = WaveFormatBlock::ReadFile(formatFile);
    ASSERT_TRUE(block && block->Format());
    EXPECT_EQ(block->Format()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(block->Format()->nChannels, 2);
    EXPECT_EQ(block->Format()->nSamplesPerSec, 44'100u);
    // The numbers must agree with each other: 2 channels of 16 bits make a block of 4 bytes, and
    // 44,100 blocks a second make 176,400 bytes.
    EXPECT_EQ(block->Format()->nAvgBytesPerSec, 176'400u);
    EXPECT_EQ(block->Format()->nBlockAlign, 4);
    EXPECT_EQ(block->Format()->wBitsPerSample, 16);
    EXPECT_EQ(block->Format()->cbSize, 0);
    EXPECT_EQ(block->manufacturerId, 0);

    // Without a section name the defaults leave the record as it is.
    VideoOutputSettings nameless(VideoOutputType::Mp4);
    nameless.section.clear();
    nameless.picture.width = 32;
    nameless.type = VideoOutputType::Xvid;
    // The earlier Xvid record left this file behind. If it were still there, the last check could
    // not tell an old file from a new one.
    ASSERT_TRUE(DeleteFileW(formatFile.c_str()));
    SetOutputTypeDefaults(nameless);
    EXPECT_EQ(nameless.picture.width, 32);
    EXPECT_FALSE(FileExists(formatFile));
}

TEST(VideoOutputSettings, ConstantRateAndVariableRateByTypeAndCodec) {
    using enum VideoOutputType;
    VideoOutputSettings ffdshow(Avi);
    ffdshow.avi.route = 1;
    ffdshow.avi.compressor = L"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\ffdshow video encoder";
    // A copy, so that the two records differ only in the compressor's moniker. That string alone
    // decides whether a route 1 AVI is held to a constant rate.
    VideoOutputSettings otherCompressor = ffdshow;
    otherCompressor.avi.compressor = L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\i420";
    VideoOutputSettings handheld(Mp4);
    handheld.mp4.psp = true;
    VideoOutputSettings theora(Mkv);
    theora.general.video = CodecId::Theora;
    VideoOutputSettings huffyuv(Avi);
    huffyuv.avi.pipelineCodec = 1;
    const struct {
        const char* name;
        VideoOutputSettings settings;
        bool constant;
        bool variable;
    } cases[] = {
        {"ffdshow", ffdshow, true, false},
        {"another compressor", otherCompressor, false, false},
        {"avi of H.264", VideoOutputSettings(Avi), false, true},
        {"avi of HuffYUV", huffyuv, false, false},
        {"mpg", VideoOutputSettings(Mpg), true, false},
        {"swf", VideoOutputSettings(Swf), true, false},
        {"rm", VideoOutputSettings(Rm), true, false},
        {"dv", VideoOutputSettings(Dv), true, false},
        {"mp4", VideoOutputSettings(Mp4), false, true},
        {"psp mp4", handheld, true, true},
        {"mkv of Theora", theora, false, false},
        {"m2ts", VideoOutputSettings(M2ts), false, true},
        {"webm", VideoOutputSettings(Webm), false, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ForcesConstantRate(test.settings), test.constant) << test.name;
        EXPECT_EQ(MayKeepVariableRate(test.settings), test.variable) << test.name;
    }
}

TEST(VideoOutputSettings, APlayerProfileLimitsTheFramesAndSaysWhetherTheirSizeChanged) {
    // In the first row the width is cut to 1280 and the height follows: 800 x 1280 / 1920 is
    // 533.3, and the result is the even number 534. The rate drops from 60 to 30. The second row
    // is already within the limits and is not enlarged.
    const struct {
        int32_t width, height;
        double rate;
        int32_t fittedWidth, fittedHeight;
        double fittedRate;
        bool setSize;
    } cases[] = {
        {1920, 800, 60, 1280, 534, 30, true},
        {1000, 400, 24, 1000, 400, 24, false},
    };
    for (const auto& test : cases) {
        VideoOutputSettings settings(VideoOutputType::Divx);
        settings.divx.preset = 2;
        // Starts as the opposite of the expected value, so the flag has to be written in both
        // rows, also when it ends up false.
        settings.picture.setSize = !test.setSize;
        VideoFormat frames;
        frames.image = ImageInfo(PixelFormat::Bgra32, test.width, test.height);
        frames.frameRate = test.rate;
        ApplyPresetLimits(settings, frames);
        EXPECT_EQ(frames.image.width, test.fittedWidth) << test.width << "x" << test.height;
        EXPECT_EQ(frames.image.height, test.fittedHeight) << test.width << "x" << test.height;
        EXPECT_EQ(frames.frameRate, test.fittedRate) << test.width << "x" << test.height;
        EXPECT_EQ(settings.picture.setSize, test.setSize) << test.width << "x" << test.height;
        // The picture block receives the final size even when nothing was reduced: the second row
        // stores 1000 x 400 with setSize false.
        EXPECT_EQ(settings.picture.width, test.fittedWidth);
        EXPECT_EQ(settings.picture.height, test.fittedHeight);
    }
    // Other outputs, and a profile that does not exist, leave the frames and the picture block alone.
    for (VideoOutputSettings settings :
         {VideoOutputSettings(VideoOutputType::Mp4), VideoOutputSettings(VideoOutputType::Xvid)}) {
        // Set on both records. The .mp4 ignores it because of its type, and the Xvid output
        // because no such profile exists. The frames are far larger than the limits seen above, so
        // any limit applied by mistake would show.
        settings.xvid.preset = 4;
        VideoFormat frames;
        frames.image = ImageInfo(PixelFormat::Bgra32, 4000, 3000);
        frames.frameRate = 60;
        ApplyPresetLimits(settings, frames);
        EXPECT_EQ(frames.image.width, 4000);
        EXPECT_EQ(frames.frameRate, 60);
        EXPECT_EQ(settings.picture.width, 768);
    }
}

TEST(VideoOutputSettings, WindowsMediaCodecsAreNamedByTheirFourCharacters) {
    for (const auto& [codec, code] : {std::pair{0, "WMV2"}, {1, "WMV3"}, {2, "MSS2"}}) {
        VideoOutputSettings::Wmv wmv;
        wmv.videoCodec = codec;
        const GUID subtype = WindowsMediaVideoSubtype(wmv);
        // Data1 holds the four characters in memory order, which on a little-endian machine puts
        // the first in the lowest byte: WMV3 is 0x33564D57. The length is given because no
        // terminating null follows. The remaining fields are the fixed tail shared by media
        // subtypes made from a four-character code.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&subtype.Data1), 4), code);
        EXPECT_EQ(subtype.Data2, 0x0000);
        EXPECT_EQ(subtype.Data3, 0x0010);
        EXPECT_EQ(subtype.Data4[0], 0x80);
        EXPECT_EQ(subtype.Data4[7], 0x71);
    }
    VideoOutputSettings::Wmv other;
    // A choice past the three codecs gives the zero GUID and does not fall back to one of them, in
    // line with the description, which names no video codec for it.
    other.videoCodec = 3;
    EXPECT_TRUE(IsEqualGUID(WindowsMediaVideoSubtype(other), GUID{}));
}

TEST(QualityValue, IsTheEncodersValueForALevelAndTheMiddleOneForAnUnknownLevel) {
    // Each codec has its own scale, so values cannot be compared across rows. For H.264 level 4
    // gives 17 and the unknown level 7 gives the middle value 23; a lower number means better
    // pictures there. HuffYUV answers -1, which callers must not pass on as a quality.
    for (const auto& [level, codec, value] : {std::tuple{0, CodecId::Mpeg4, 16},
                                              {4, CodecId::H264, 17},
                                              {7, CodecId::H264, 23},
                                              {-1, CodecId::Vorbis, 8},
                                              {1, CodecId::Theora, 3},
                                              {2, CodecId::Vp9, 20},
                                              {2, CodecId::HuffYuv, -1}}) {
        EXPECT_EQ(QualityValue(level, codec), value) << level << " " << int(codec);
    }
}

TEST(AudioFrameSamples, AreThoseOfTheCodecsFrames) {
    // MP3 is the one codec here whose frame depends on the rate: 576 samples at 24,000 Hz, an
    // MPEG-2 rate, and 1152 at 32,000 Hz, an MPEG-1 rate. AMR's 160 samples at 8000 Hz last 20 ms.
    // Vorbis has no fixed block size and gives 0, so a caller must check before dividing by the
    // result.
    for (const auto& [codec, rate, samples] : {std::tuple{CodecId::AmrNb, 8000, 160},
                                               {CodecId::Mp3, 24'000, 576},
                                               {CodecId::Mp3, 32'000, 1152},
                                               {CodecId::Aac, 44'100, 1024},
                                               {CodecId::Ac3, 48'000, 256},
                                               {CodecId::Vorbis, 48'000, 0}}) {
        EXPECT_EQ(AudioFrameSamples(codec, rate), samples) << int(codec) << " " << rate;
    }
}

// Adds nothing to the fixture but a suite name of its own; task_ is inherited from it.
class EncoderComponents : public ComponentTest {};

TEST_F(EncoderComponents, AreInstalledAsTheOutputsCodecsNeedThem) {
    using enum VideoOutputType;
    constexpr uint32_t All = EncoderNeeds::Video | EncoderNeeds::Audio | EncoderNeeds::Ffmpeg;
    VideoOutputSettings mpeg4Avi(Avi);
    mpeg4Avi.avi.pipelineCodec = 0;
    VideoOutputSettings graph(Avi);
    graph.avi.route = 1;
    // The needs narrow what is looked for: with Video alone an absent sound encoder does no harm.
    // The MP3 program matters to the default H.264 AVI but not to the MPEG-4 one. Ready does not
    // mean that the output can be written: Unknown gives Ready and Dpg gives Failed, though
    // DescribeOutputCodecs refuses both.
    const struct {
        const char* name;
        VideoOutputSettings settings;
        uint32_t needs;
        const wchar_t* missing;
        ComponentsReady result;
    } cases[] = {
        {"mp4", VideoOutputSettings(Mp4), All, nullptr, ComponentsReady::Ready},
        {"mp4 without the H.264 encoder", VideoOutputSettings(Mp4), All, L"x264enc5", ComponentsReady::Failed},
        {"mp4 without the AAC encoder", VideoOutputSettings(Mp4), All, L"aacenc3", ComponentsReady::Failed},
        {"mp4 pictures without the AAC encoder", VideoOutputSettings(Mp4), EncoderNeeds::Video, L"aacenc3",
         ComponentsReady::Ready},
        // FFmpeg encodes AMR, AC-3 and, for its own writer, MP3; the programs for them are not needed.
        {"3gp", VideoOutputSettings(ThreeGp), All, nullptr, ComponentsReady::Ready},
        {"divx", VideoOutputSettings(Divx), All, nullptr, ComponentsReady::Ready},
        {"swf without the MP3 program", VideoOutputSettings(Swf), All, L"mp3el2", ComponentsReady::Ready},
        {"3gp without FFmpeg", VideoOutputSettings(ThreeGp), All, L"ffmpeg23", ComponentsReady::Failed},
        {"avi without the MP3 program", VideoOutputSettings(Avi), All, L"mp3el2", ComponentsReady::Failed},
        {"avi pictures without the MP3 program", VideoOutputSettings(Avi), EncoderNeeds::Video, L"mp3el2",
         ComponentsReady::Ready},
        {"MPEG-4 avi without the MP3 program", mpeg4Avi, All, L"mp3el2", ComponentsReady::Ready},
        {"avi through a compressor", graph, All, L"x264enc5", ComponentsReady::Ready},
        {"wmv", VideoOutputSettings(Wmv), All, L"ffmpeg23", ComponentsReady::Ready},
        {"unknown", VideoOutputSettings(Unknown), All, L"ffmpeg23", ComponentsReady::Ready},
        {"dpg", VideoOutputSettings(Dpg), All, nullptr, ComponentsReady::Failed},
    };
    for (const auto& test : cases) {
        // Made anew for each row, so a component removed for one case is back for the next. The
        // AMR and AC-3 programs are taken away in every row, which is what gives the 3gp and divx
        // rows their meaning.
        TestComponents components;
        components.Remove(L"amrenc2");
        components.Remove(L"ac3enc");
        if (test.missing) components.Remove(test.missing);
        EXPECT_EQ(EnsureEncoderComponents(task_, test.settings, test.needs), test.result) << test.name;
    }
    // Comes last because the flag stays set on the shared task. A Wmv output was Ready above even
    // without FFmpeg, so Cancelled here shows that cancelling counts even when no component is
    // lacking.
    task_.cancelled = true;
    EXPECT_EQ(EnsureEncoderComponents(task_, VideoOutputSettings(Wmv), All), ComponentsReady::Cancelled);
}

TEST(VideoOutputSettings, SharedIntegerHelpers) {
    // A zero on one side gives the other number, and two zeros give 0. The sign can be negative,
    // as the last pair shows. That pair is also special because INT32_MIN divided by -1 does not
    // fit in 32 bits, which makes a plain division or remainder undefined in C++.
    const std::tuple<int32_t, int32_t, int32_t> divisors[] = {
        {12, 18, 6}, {18, 12, 6}, {7, 0, 7}, {0, 5, 5}, {0, 0, 0}, {17, 5, 1}, {-12, 18, 6}, {INT32_MIN, -1, -1},
    };
    for (const auto& [a, b, expected] : divisors) EXPECT_EQ(GreatestCommonDivisor(a, b), expected) << a << " " << b;

    // A pair of zeros has the divisor 0 and must come back unchanged, not be divided by it. With a
    // single zero the other side becomes 1, so 50/0 turns into 1/0 and the zero denominator
    // survives for the caller to handle. The sign stays on its own side: -4/6 becomes -2/3.
    const std::tuple<int32_t, int32_t, int32_t, int32_t> ratios[] = {
        {1920, 1080, 16, 9}, {30000, 1001, 30000, 1001}, {50, 0, 1, 0}, {0, 0, 0, 0}, {0, 25, 0, 1}, {-4, 6, -2, 3},
    };
    for (const auto& [a, b, x, y] : ratios) {
        // ReduceRatio changes its arguments in place, so it works on copies and the message can
        // still show the original pair.
        int32_t first = a;
        int32_t second = b;
        ReduceRatio(first, second);
        EXPECT_EQ(std::pair(first, second), std::pair(x, y)) << a << "/" << b;
    }

    // The first argument is the fallback, returned when either of the last two is 0. A zero in the
    // second argument is an ordinary value and gives 0, not 9.
    EXPECT_EQ(MulDivClamped(9, 100, 0, 3), 9);
    EXPECT_EQ(MulDivClamped(9, 100, 3, 0), 9);
    // 300 / 7 is 42.86, and the fraction is dropped. Negative results are raised to 0.
    EXPECT_EQ(MulDivClamped(9, 100, 3, 7), 42);
    EXPECT_EQ(MulDivClamped(9, -100, 3, 7), 0);
    EXPECT_EQ(MulDivClamped(9, 0, 3, 7), 0);
    // Only the lower end is clamped. Results too large for 32 bits are cut to their low half, here
    // -4, which then becomes 0. The last case is cut to a positive number and is returned as it
    // is, so a large result is not held at INT32_MAX.
    EXPECT_EQ(MulDivClamped(9, INT32_MAX, 4, 1), 0);            // 0x1FFFFFFFC taken as 32 bits is negative
    EXPECT_EQ(MulDivClamped(9, INT32_MAX, 2, 1), 0);            // 0xFFFFFFFE likewise
    EXPECT_EQ(MulDivClamped(9, 0x40000000, 5, 1), 0x40000000);  // 0x140000000 keeps its low 32 bits
}

}  // namespace
}  // namespace vesk
