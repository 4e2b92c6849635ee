/*
 * Runs short films through EncodeSession and checks its choices and the files it leaves behind.
 * The choice tests ask static methods which writer, format name, bit rate or thread count follows
 * from a SessionCodecs, with no session open. The file tests share a fixture whose WriteFilm adds
 * the picture stream, then the sound stream, writes both in step and calls Finish. Where the
 * folder or leftover processes are examined, the session sits in an inner block, because its
 * destructor cleans up an unfinished film. The cancel flag and the FfmpegLibrary instance outlive
 * a session, so tests restore the flag and compare codec counts with a starting value.
 */
#include "vesk/video/encode_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {
namespace {

TEST(EncodeSession, ChoosesOurWriterWhereOneFits) {
    const struct {
        VideoOutputType type;
        CodecId video;
        CodecId audio;
        MuxerKind kind;
        // Rows that leave this out get true, so the one row with false differs from the row above
        // it in nothing else: the same codecs lose the transport stream writer by this flag alone.
        bool bluray = true;
    } cases[] = {
        {VideoOutputType::Avi, CodecId::H264, CodecId::Mp3, MuxerKind::Avi},
        {VideoOutputType::Avi, CodecId::Mpeg4, CodecId::Mp3, MuxerKind::None},
        {VideoOutputType::M2ts, CodecId::H264, CodecId::PcmBluray, MuxerKind::TransportStream},
        // Only the recorders' form of the stream is ours; the library names no format for the other.
        {VideoOutputType::M2ts, CodecId::H264, CodecId::PcmBluray, MuxerKind::None, false},
        {VideoOutputType::M2ts, CodecId::H264, CodecId::Ac3, MuxerKind::None},
        {VideoOutputType::Mp4, CodecId::H264, CodecId::Aac, MuxerKind::Mp4},
        {VideoOutputType::Mov, CodecId::H264, CodecId::Mp3, MuxerKind::Mp4},
        {VideoOutputType::Mp4, CodecId::H264, CodecId::Ac3, MuxerKind::Ffmpeg},
        {VideoOutputType::Mkv, CodecId::H264, CodecId::Aac, MuxerKind::Ffmpeg},
        {VideoOutputType::Mkv, CodecId::Mpeg4, CodecId::Aac, MuxerKind::None},
        {VideoOutputType::Gif, CodecId::H264, CodecId::Aac, MuxerKind::None},
    };
    // Every row is put to two static questions. The second has no column of its own: its answer is
    // worked out from the expected writer.
    for (const auto& test : cases) {
        const SessionCodecs codecs{.type = test.type, .video = test.video, .audio = test.audio, .bluray = test.bluray};
        EXPECT_EQ(EncodeSession::ChooseMuxer(codecs), test.kind) << int(test.type) << " " << int(test.audio);
        // Only our own MP4, QuickTime and AVI writers do without the FFmpeg component.
        const bool own = test.kind == MuxerKind::Avi || test.kind == MuxerKind::Mp4;
        // Combinations without a writer are expected to ask for the component too. AVI with MPEG-4
        // gives MuxerKind::None, yet NeedsFfmpegComponent must be true, so a true here does not
        // mean that the output can be made.
        EXPECT_EQ(EncodeSession::NeedsFfmpegComponent(codecs), !own) << int(test.type) << " " << int(test.audio);
    }

    // An AVI whose own-encoder choice is H.264 needs no FFmpeg component, whichever route it takes.
    for (const int route : {0, 1}) {
        // The first element has to spell out std::pair, since the list's element type is deduced
        // from it and the bare braces of the second give nothing to deduce from.
        for (const auto& [pipelineCodec, needsFfmpeg] : {std::pair{2, false}, {0, true}}) {
            VideoOutputSettings settings(VideoOutputType::Avi);
            settings.avi.route = route;
            settings.avi.pipelineCodec = pipelineCodec;
            SessionCodecs codecs;
            // The codecs come from the settings here rather than by hand, so this also covers the
            // translation of route and pipelineCodec. If that fails, codecs holds nothing worth
            // asking about, hence the ASSERT.
            ASSERT_TRUE(DescribeOutputCodecs(settings, codecs));
            EXPECT_EQ(EncodeSession::NeedsFfmpegComponent(codecs), needsFfmpeg) << route << " " << pipelineCodec;
            // Needing no component and being supported are separate answers: route 1 with codec 2
            // needs no FFmpeg component and is still unsupported. Of the four combinations, route
            // 0 with codec 2 is the one that passes both.
            EXPECT_EQ(EncodeSession::SupportsOutput(codecs), route == 0 && pipelineCodec == 2);
        }
    }
}

// The codec matters as much as the type: MP4 has a name with H.264 and none with MPEG-4. Where
// both device flags are set, psp wins over ipod, and M4V gets the "ipod" format without either
// flag.
TEST(EncodeSession, NamesTheLibrarysFormatByTypeAndCodec) {
    const struct {
        VideoOutputType type;
        CodecId video;
        bool psp, ipod;
        const char* format;
    } cases[] = {
        {VideoOutputType::Wmv, CodecId::Wmv3, false, false, "asf"},
        {VideoOutputType::Mp4, CodecId::H264, true, true, "psp"},
        {VideoOutputType::Mp4, CodecId::H264, false, true, "ipod"},
        {VideoOutputType::Mp4, CodecId::H264, false, false, "mp4"},
        {VideoOutputType::Mp4, CodecId::Mpeg4, false, false, nullptr},
        {VideoOutputType::M4v, CodecId::H264, false, false, "ipod"},
        {VideoOutputType::Mov, CodecId::H264, false, false, "mov"},
        {VideoOutputType::Flv, CodecId::H264, false, false, "flv"},
        {VideoOutputType::Flv, CodecId::FlashVideo, false, false, nullptr},
        {VideoOutputType::Mkv, CodecId::H264, false, false, "matroska"},
        {VideoOutputType::Mkv, CodecId::Vp8, false, false, nullptr},
        {VideoOutputType::ThreeGp, CodecId::H264, false, false, nullptr},
    };
    for (const auto& test : cases) {
        const SessionCodecs codecs{.type = test.type, .video = test.video, .ipod = test.ipod, .psp = test.psp};
        const char* format = EncodeSession::FfmpegFormatName(codecs);
        // A missing name is turned into empty text on both sides, so null and "" count as equal in
        // this comparison.
        EXPECT_STREQ(format ? format : "", test.format ? test.format : "") << int(test.type) << " " << int(test.video);
    }
}

TEST(EncodeSession, ScalesTheAudioBitRate) {
    const struct {
        CodecId codec;
        int32_t stereoKbps, rate, channels, expected;
    } cases[] = {
        {CodecId::Aac, 320, 48000, 2, 320},  // 2 x 48000 x 4.5 = 432,000 is not below 320,000.
        {CodecId::Aac, 320, 22050, 1, 99},   // 160, cut to 22050 x 0.0045 = 99.2.
        {CodecId::Mp3, 128, 44100, 1, 64},
        {CodecId::Mp3, 128, 44100, 6, 384},
    };
    // The given rate is meant for two channels and is shared out by channel: 128 / 2 x 1 = 64 for
    // mono and 128 / 2 x 6 = 384 for six channels. The limit that follows from the sample rate is
    // applied to this share, and the result is cut to a whole number, 99.2 to 99.
    for (const auto& test : cases) {
        EXPECT_EQ(EncodeSession::AudioBitRate(test.codec, test.stereoKbps, test.rate, test.channels), test.expected);
    }
    // From 3840 x 2160 up, half the processors are used, 8 / 2 = 4; one row less keeps all 8. A
    // false first argument gives one thread whatever the count, and half of a single processor,
    // which would be 0, is raised to 1.
    EXPECT_EQ(EncodeSession::EncoderThreads(true, 3840, 2160, 8), 4);
    EXPECT_EQ(EncodeSession::EncoderThreads(true, 3840, 2159, 8), 8);
    EXPECT_EQ(EncodeSession::EncoderThreads(false, 640, 480, 8), 1);
    EXPECT_EQ(EncodeSession::EncoderThreads(true, 3840, 2160, 1), 1);
}

// Above a million bytes a request may take at most half of what is available: half of 2,000,001 is
// below 1,000,001 and is refused, half of 2,000,002 is exactly 1,000,001 and is taken.
TEST(EncodedPacket, TakesALargeBlockOnlyWithinHalfTheAvailableMemory) {
    const struct {
        size_t bytes;
        size_t available;
        bool taken;
    } cases[] = {
        {1'000'000, 1000, true},  // A million bytes are never weighed against the memory.
        {1'000'001, 2'000'001, false},
        {1'000'001, 2'000'002, true},
        {4, 0, true},  // Within what the packet already holds.
    };
    for (const auto& test : cases) {
        EncodedPacket packet;
        // Ten bytes are held beforehand, so the request for 4 needs no new block and must succeed
        // even with no memory available. They also give a refusal something to release.
        packet.data.assign(10, 7);
        const ScopedAvailableMemory memory({test.available});
        EXPECT_EQ(packet.Reserve(test.bytes), test.taken) << test.bytes;
        EXPECT_EQ(packet.data.size(), test.taken ? test.bytes : 0) << test.bytes;
        // Capacity is checked besides size because clearing a vector leaves its block allocated. A
        // refused packet has to give the memory back, not merely look empty.
        if (!test.taken) {
            EXPECT_EQ(packet.data.capacity(), 0u) << "nothing of the old block is kept";
        }
    }
}

// Gives each test a target in its own folder and the usual MP4 codecs. folder_, task_ and
// components_ come from the base class, which is constructed first, so target_ can be built from
// folder_ here. Tests that need another container pass their own codecs and path.
class EncodeSessionFiles : public ComponentTest {
protected:
    // Writes `seconds` of grey frames at 25 a second and silence; the session's Finish, or false at the first
    // refused write.
    bool WriteFilm(EncodeSession& session, int seconds, int cancelAtFrame = -1) {
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 95, 64);  // Odd: the session makes it even.
        format.frameRate = 25;
        // Both streams are added before anything is written, picture first. A negative index means
        // that the stream was refused, and then no frame is sent and Finish is not called.
        if (session.AddVideo(format) < 0 || session.AddAudio(44100, 2) < 0) return false;
        EXPECT_EQ(session.Format().image.width, 96);
        // One picture lasts 1/25 second, which is 44100 / 25 = 1764 samples of sound. For two
        // channels that makes 3528 floats, and writing one such block per picture keeps the
        // streams equally long.
        const std::vector<float> silence(size_t(1764) * 2, 0.0f);
        for (int i = 0; i < seconds * 25; ++i) {
            // The flag is raised before the picture of that number is written, so with 10 the
            // pictures 0 to 9 have gone in. The default of -1 matches no picture.
            if (i == cancelAtFrame) task_.cancelled = true;
            VideoFrame frame;
            frame.image = RasterImage(PixelFormat::Bgra32, 95, 64);
            frame.timeMs = i * 40;
            // A refused picture leaves its sound unwritten, and returning here skips Finish.
            // Removing the unfinished film is then up to the session's destructor.
            if (!session.WriteVideoFrame(frame) || !session.WriteAudio(silence, 1764)) return false;
        }
        return session.Finish();
    }

    const WideString target_ = folder_.Path(L"film.mp4");
    const SessionCodecs codecs_{.type = VideoOutputType::Mp4, .audioKbps = 128};
};

TEST_F(EncodeSessionFiles, PutsTheFilmInPlaceOnlyWhenWhole) {
    // The older film stands in the target's place so that replacing an existing file is covered,
    // not just creating one.
    folder_.Write(L"film.mp4", "an older film");
    {
        EncodeSession session(codecs_, target_, &task_);
        ASSERT_TRUE(WriteFilm(session, 1));
    }
    const ByteString film = folder_.Read(L"film.mp4");
    // An MP4 file opens with a box: four bytes of size, then its type, so the type is at offset 4.
    EXPECT_EQ(film.substr(4, 4), "ftyp");
    // The single name also shows that nothing the session wrote under another name is left beside
    // the film.
    EXPECT_EQ(folder_.Names(), StringList{L"film.mp4"});
    // A second of silence averages far below the 128 kbit/s the sound was encoded for, which its maximum gives.
    const size_t esds = film.find("esds");
    ASSERT_NE(esds, ByteString::npos);
    // Offsets count from the "e" of "esds". The cast through uint8_t matters where char is signed:
    // the maximum of 128,000 is 00 01 F4 00, and its F4 would otherwise widen to FFFFFFF4 and
    // spoil the sum.
    const auto byteAt = [&](size_t at) { return uint32_t(uint8_t(film[esds + at])); };
    ASSERT_EQ(byteAt(16), 4u);  // The decoder configuration, after the version and the stream's own descriptor.
    // The descriptor lengths take four bytes each here. After the tag at 16 come its length at 17
    // to 20, object type at 21, stream type at 22 and buffer size at 23 to 25, then the two rates,
    // most significant byte first. Shorter length fields would move them all.
    const uint32_t maximum = byteAt(26) << 24 | byteAt(27) << 16 | byteAt(28) << 8 | byteAt(29);
    const uint32_t average = byteAt(30) << 24 | byteAt(31) << 16 | byteAt(32) << 8 | byteAt(33);
    EXPECT_EQ(maximum, 128000u);
    EXPECT_LT(average, maximum);
}

TEST_F(EncodeSessionFiles, CountsEachStreamAmongTheOpenCodecsUntilItsEncoderEnds) {
    // An encoder that the library opens beside the film leaves its streams room; a finished or abandoned film
    // gives the count back.
    const int32_t before = FfmpegLibrary::Instance().OpenCodecCount();
    for (const bool finished : {true, false}) {
        {
            EncodeSession session(codecs_, target_, &task_);
            VideoFormat format;
            format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
            format.frameRate = 25;
            ASSERT_GE(session.AddVideo(format), 0);
            EXPECT_EQ(FfmpegLibrary::Instance().OpenCodecCount(), before + 1);
            ASSERT_GE(session.AddAudio(44100, 2), 0);
            EXPECT_EQ(FfmpegLibrary::Instance().OpenCodecCount(), before + 2);
            // A finished film gives both places back within Finish, while the session still
            // exists. The abandoned one, without a single picture written, gives them back when
            // the session is destroyed.
            if (finished) {
                VideoFrame frame;
                frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
                ASSERT_TRUE(session.WriteVideoFrame(frame));
                EXPECT_TRUE(session.Finish());
                EXPECT_EQ(FfmpegLibrary::Instance().OpenCodecCount(), before);
            }
        }
        // For the finished film this also shows that the destructor does not subtract a second
        // time: the count must be equal to the start, not below it.
        EXPECT_EQ(FfmpegLibrary::Instance().OpenCodecCount(), before) << finished;
    }
}

TEST_F(EncodeSessionFiles, GivesTheEncoderItsThreadsByTheSizeAskedFor) {
    // 3840 x 2159 is made even for the encoder, but it stays below the size that halves the threads.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const int32_t processors = std::max<int32_t>(int32_t(system.dwNumberOfProcessors), 1);
    // With 8 processors the expected counts are 8 for height 2159 and 4 for 2160. On a machine
    // with one processor both rows expect 1.
    for (const auto& [height, threads] : {std::pair{2159, processors}, {2160, std::max(processors / 2, 1)}}) {
        EncodeSession session(codecs_, target_, &task_);
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 3840, height);
        format.frameRate = 25;
        ASSERT_GE(session.AddVideo(format), 0) << height;
        // Both heights reach the encoder as 2160, so the encoder's size cannot explain the
        // different thread counts; they must come from the height passed to AddVideo.
        EXPECT_EQ(session.Format().image.height, 2160);
        EXPECT_EQ(session.EncoderThreadCount(), threads) << height;
    }
}

// The same single picture is written in both turns. At 0 ms the file holds one sample; at 40 ms,
// one picture late at 25 a second, it holds two, so the gap before the first picture is filled and
// not left out.
TEST_F(EncodeSessionFiles, AFilmStartsAtItsFirstPictureWhenThatComesLate) {
    for (const auto& [first, pictures] : {std::pair{int64_t{0}, 1u}, {int64_t{40}, 2u}}) {
        {
            EncodeSession session(codecs_, target_, &task_);
            VideoFormat format;
            format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
            format.frameRate = 25;
            ASSERT_GE(session.AddVideo(format), 0);
            VideoFrame frame;
            frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
            frame.timeMs = first;
            ASSERT_TRUE(session.WriteVideoFrame(frame));
            ASSERT_TRUE(session.Finish());
        }
        const Mp4File mp4(ReadWholeFile(target_).value());
        // The sample size box starts with four bytes of version and flags and four of a common
        // sample size, so the number of samples is at offset 8.
        EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/minf/stbl/stsz"), 8), pictures) << first;
    }
}

TEST_F(EncodeSessionFiles, LeavesNothingAfterAFailureOrCancel) {
    const struct {
        const wchar_t* component;
        const wchar_t* mode;
        int cancelAtFrame;
    } cases[] = {
        {L"aacenc3", L"die", -1},           // The sound encoder ends early.
        {L"aacenc3", L"oversize", -1},      // It writes a packet larger than any.
        {L"x264enc5", L"picture-die", -1},  // The picture encoder ends at the first picture.
        {nullptr, nullptr, 10},             // The user cancels.
    };
    for (const auto& test : cases) {
        // Written anew in each turn, so that a film damaged by one case cannot make the next one
        // fail or pass.
        folder_.Write(L"film.mp4", "an older film");
        // The variable is wanted only for the rows with a component. Held outside the session's
        // block, it is set before an encoder program starts and lasts until the session is gone.
        std::optional<ScopedEnvironment> mode;
        if (test.component) {
            components_.Use(test.component, L"encoder_standin.exe");
            mode.emplace(L"VARNELO_ENCODER_MODE", test.mode);
        }
        {
            EncodeSession session(codecs_, target_, &task_);
            // Two seconds are 50 pictures, so the cancel at 10 comes well inside the film. The
            // failure may show at a write or at Finish; WriteFilm gives false for both.
            EXPECT_FALSE(WriteFilm(session, 2, test.cancelAtFrame));
        }
        // task_ is shared by the turns: left set, it would make the next film fail for the wrong
        // reason. The real program is put back likewise, as later rows name another component or
        // none.
        task_.cancelled = false;
        if (test.component) components_.Use(test.component, L"components\\" + WideString(test.component) + L".exe");
        EXPECT_EQ(folder_.Read(L"film.mp4"), "an older film");
        EXPECT_EQ(folder_.Names(), StringList{L"film.mp4"});
        EXPECT_EQ(
            CountProcesses(L"encoder_standin.exe") + CountProcesses(L"x264enc5.exe") + CountProcesses(L"aacenc3.exe"),
            0);
    }

    // The AVI writer finishes what it wrote when it goes; the session still deletes it.
    folder_.Write(L"film.avi", "an older film");
    {
        EncodeSession session({.type = VideoOutputType::Avi, .audio = CodecId::Mp3, .audioKbps = 128},
                              folder_.Path(L"film.avi"), &task_);
        EXPECT_FALSE(WriteFilm(session, 2, 10));
    }
    task_.cancelled = false;
    EXPECT_EQ(folder_.Read(L"film.avi"), "an older film");
    // film.mp4 is the file left by the cases above; the AVI film adds no name of its own beyond
    // its target.
    EXPECT_EQ(folder_.Names(), (StringList{L"film.avi", L"film.mp4"}));
}

TEST_F(EncodeSessionFiles, ATransportStreamAndItsClipInformationReplaceTheEarlierPairOnlyTogether) {
    // The codecs name 96,000 Hz while WriteFilm delivers 44,100 Hz, so the successful film at the
    // end also needs the session to accept sound at a rate other than the one it encodes.
    const SessionCodecs codecs{.type = VideoOutputType::M2ts,
                               .audio = CodecId::PcmBluray,
                               .sampleRate = 96'000,
                               .channels = 2,
                               .globalHeaders = false,
                               .bluray = true};
    const WideString target = folder_.Path(L"film.m2ts");
    // A folder in the stream's place: the finished stream cannot take it, and no clip information may stay of it.
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    {
        EncodeSession session(codecs, target, &task_);
        EXPECT_FALSE(WriteFilm(session, 1));
    }
    // Just the folder is left: no film.clpi, and no unfinished stream under another name.
    EXPECT_EQ(folder_.Names(), StringList{L"film.m2ts"});
    // Nor may the earlier clip information be lost.
    folder_.Write(L"film.clpi", "earlier clip information");
    {
        EncodeSession session(codecs, target, &task_);
        EXPECT_FALSE(WriteFilm(session, 1));
    }
    EXPECT_EQ(folder_.Read(L"film.clpi"), "earlier clip information");
    EXPECT_EQ(folder_.Names(), (StringList{L"film.clpi", L"film.m2ts"}));

    // RemoveDirectoryW takes away empty folders only, so its success also shows that the failed
    // films put nothing inside. With the name free, the same codecs must now succeed.
    ASSERT_TRUE(RemoveDirectoryW(target.c_str()));
    {
        EncodeSession session(codecs, target, &task_);
        ASSERT_TRUE(WriteFilm(session, 1));
    }
    EXPECT_EQ(folder_.Read(L"film.clpi").substr(0, 8), "HDMV0100");
    // Each packet of this stream is 192 bytes, a 188-byte transport packet behind 4 bytes of its
    // own. They are grouped by 32, so the length has to be a multiple of 6144.
    EXPECT_EQ(folder_.Read(L"film.m2ts").size() % (32 * 192), 0u);
    EXPECT_EQ(folder_.Names(), (StringList{L"film.clpi", L"film.m2ts"}));
}

TEST_F(EncodeSessionFiles, LoadsFfmpegOnceItIsInstalled) {
    const SessionCodecs matroska{.type = VideoOutputType::Mkv, .audioKbps = 128};
    EXPECT_TRUE(EncodeSession::NeedsFfmpegComponent(matroska));
    const WideString target = folder_.Path(L"film.mkv");
    // The instance lasts as long as the process, so an earlier test may have loaded the library
    // already. The part about its absence can be checked only when that has not happened.
    if (!FfmpegLibrary::Instance().IsLoaded()) {
        // Asked before the component is there: every operation fails, and the session refuses its streams.
        components_.Remove(L"ffmpeg23");
        EXPECT_FALSE(FfmpegLibrary::Instance().IsLoaded());
        EXPECT_FALSE(FfmpegLibrary::Instance().HasEncoder(CodecId::Aac));
        EncodeSession session(matroska, target, &task_);
        EXPECT_FALSE(WriteFilm(session, 1));
        // The same instance is asked again below, so a load that failed must not be remembered as
        // final.
        components_.Use(L"ffmpeg23", L"components\\ffmpeg23.dll");
    }
    // Our numbers are the old ones; the library's are found by name.
    EXPECT_EQ(FfmpegLibrary::Instance().FfmpegCodecId(CodecId::H264), 27);
    EXPECT_TRUE(FfmpegLibrary::Instance().HasEncoder(CodecId::Aac));
    {
        EncodeSession session(matroska, target, &task_);
        ASSERT_TRUE(WriteFilm(session, 1));
    }
    const ByteString film = folder_.Read(L"film.mkv");
    EXPECT_EQ(film.substr(0, 4), "\x1A\x45\xDF\xA3");  // The EBML header.
    EXPECT_EQ(folder_.Names(), StringList{L"film.mkv"});
}

TEST_F(EncodeSessionFiles, StatesTheSoundsBitRateOfTheSettings) {
    // Flash video names the sound's rate in its header: that of the settings, not of the mono encoder's half.
    const SessionCodecs flash{
        .type = VideoOutputType::Flv, .video = CodecId::H264, .audio = CodecId::Mp3, .audioKbps = 128};
    ASSERT_EQ(EncodeSession::ChooseMuxer(flash), MuxerKind::Ffmpeg);
    const WideString path = folder_.Path(L"film.flv");
    {
        EncodeSession session(flash, path, &task_);
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 96, 64);
        format.frameRate = 25;
        ASSERT_GE(session.AddVideo(format), 0);
        ASSERT_GE(session.AddAudio(44100, 1), 0);
        // 128 kbit/s is the figure for stereo, and one channel gets half. This gives the film two
        // different rates, so the header can show which one was used.
        EXPECT_EQ(session.AudioKbps(), 64);
        const std::vector<float> silence(1764, 0.0f);
        for (int i = 0; i < 25; ++i) {
            VideoFrame frame;
            frame.image = RasterImage(PixelFormat::Bgra32, 96, 64);
            frame.timeMs = i * 40;
            ASSERT_TRUE(session.WriteVideoFrame(frame) && session.WriteAudio(silence, 1764)) << i;
        }
        ASSERT_TRUE(session.Finish());
    }
    const ByteString film = folder_.Read(L"film.flv");
    // The name has 13 letters, which puts the type byte at 13 and the number at 14 to 21, nine
    // bytes in all. The length check comes before any of them is read.
    const size_t at = film.find("audiodatarate");
    ASSERT_NE(at, ByteString::npos);
    // A number follows the name: a type byte of 0, then a big-endian double.
    ASSERT_GE(film.size(), at + 13 + 9);
    ASSERT_EQ(film[at + 13], '\0');
    uint64_t bits = 0;
    // The first byte ends up in the highest place whatever the byte order of the machine. The
    // finished bits are then copied into a double, which does not change them.
    for (int i = 0; i < 8; ++i) bits = bits << 8 | uint8_t(film[at + 14 + size_t(i)]);
    double kbps = 0;
    std::memcpy(&kbps, &bits, sizeof kbps);
    // The muxer counts its kilobits by 1024.
    EXPECT_EQ(kbps, 128'000 / 1024.0);
}

TEST_F(EncodeSessionFiles, WritesTheLibrarysMp4Flavours) {
    // Asked for AC-3, which our writer does not take, these go through the library; only "mp4" has its index in
    // front. Our encoders make no AC-3: the sound is AAC, and its stream says so.
    const struct {
        VideoOutputType type;
        bool psp;
        const wchar_t* name;
        const char* brand;
        bool indexFirst;
    } cases[] = {
        {VideoOutputType::Mp4, false, L"film.mp4", "isom", true},
        {VideoOutputType::Mp4, true, L"psp.mp4", "MSNV", false},
        {VideoOutputType::M4v, false, L"film.m4v", "M4V ", false},
    };
    for (const auto& test : cases) {
        const SessionCodecs codecs{.type = test.type, .audio = CodecId::Ac3, .psp = test.psp};
        ASSERT_EQ(EncodeSession::ChooseMuxer(codecs), MuxerKind::Ffmpeg);
        {
            EncodeSession session(codecs, folder_.Path(test.name), &task_);
            ASSERT_TRUE(WriteFilm(session, 1)) << test.brand;
        }
        const ByteString film = folder_.Read(test.name);
        // The brand follows the box type directly, so eight bytes from offset 4 cover both, as in
        // "ftypisom". The brand of M4V needs its trailing space to fill four characters.
        EXPECT_EQ(film.substr(4, 8), ByteString("ftyp") + test.brand);
        const size_t index = film.find("moov"), pictures = film.find("mdat");
        ASSERT_NE(index, ByteString::npos);
        ASSERT_NE(pictures, ByteString::npos);
        // With the index in front a player can start before it has the end of the file. For the
        // PSP and M4V forms the index is expected after the picture data.
        EXPECT_EQ(index < pictures, test.indexFirst) << test.brand;
        EXPECT_NE(film.find("mp4a"), ByteString::npos) << test.brand;
        EXPECT_EQ(film.find("ac-3"), ByteString::npos) << test.brand;
    }
}

}  // namespace
}  // namespace vesk
