#include "vesk/video/ffmpeg_muxer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avio.h>
}

#include <algorithm>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/memory.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/media_foundation.h"
#include "vesk/video/video_encoder.h"

namespace vesk {
namespace {

class FfmpegMuxerFiles : public ComponentTest {
protected:
    static VideoFormat Format() {
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Yuv420, 1279, 719);
        format.frameRate = 25;
        return format;
    }
    static EncodedPacket Packet(int64_t pts, size_t size) {
        EncodedPacket packet;
        packet.pts = pts;
        packet.timeBase = {1, 1000};
        packet.key = true;
        packet.data.assign(size, 0);
        return packet;
    }

    OutputFileStream file_;
};

TEST_F(FfmpegMuxerFiles, NumbersItsStreamsInTheOrderTheyCameAndTakesOneOfEach) {
    ASSERT_TRUE(FfmpegLibrary::Instance().IsLoaded());
    // Matroska wants the pictures' parameter sets before its header.
    const H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 96, 64), {}, {.globalHeaders = true}, &task_);
    ASSERT_TRUE(encoder.IsWorking());
    const ByteBuffer parameterSets(encoder.StreamHeaders().begin(), encoder.StreamHeaders().end());
    const WideString path = folder_.Path(L"film.mkv");
    ASSERT_TRUE(file_.Create(path));
    FfmpegMuxer muxer(file_, "matroska", path);
    // AAC at 44,100 Hz in stereo.
    const uint8_t config[] = {0x12, 0x10};
    EXPECT_EQ(muxer.AddAudioStream(CodecId::Aac, 44100, 2, 128'000, 1024, config), 0);
    EXPECT_EQ(muxer.AddVideoStream(Format(), CodecId::H264, parameterSets), 1);
    EXPECT_EQ(muxer.AddVideoStream(Format(), CodecId::H264, parameterSets), -1);
    EXPECT_EQ(muxer.AddAudioStream(CodecId::Aac, 44100, 2, 128'000, 1024, config), -1);
    // The sound's configuration given again, for 48 kHz: the later one is the stream's.
    const uint8_t later[] = {0x11, 0x90};
    EXPECT_TRUE(muxer.SetAudioExtraData(later));
    ASSERT_TRUE(muxer.Begin());
    EXPECT_FALSE(muxer.SetAudioExtraData(config));
    EXPECT_TRUE(muxer.WritePacket(Packet(0, 0), 1));  // Nothing to write.
    EXPECT_FALSE(muxer.WritePacket(Packet(0, 100), 2));
    EXPECT_TRUE(muxer.WritePacket(Packet(0, 100), 1));
    EXPECT_TRUE(muxer.WritePacket(Packet(40, 100), 1));
    // Its time goes back: the library refuses it, and it is dropped without ending the film.
    EXPECT_TRUE(muxer.WritePacket(Packet(0, 100), 1));
    EXPECT_TRUE(muxer.WritePacket(Packet(0, 20), 0));
    EXPECT_TRUE(muxer.Finish());
    ASSERT_TRUE(file_.Close());
    const ByteString film = folder_.Read(L"film.mkv");
    EXPECT_EQ(film.substr(0, 4), "\x1A\x45\xDF\xA3");
    // The odd 1279 x 719 pictures are stored as 1280 x 720: the track's pixel width and height elements.
    EXPECT_NE(film.find(ByteString("\xB0\x82\x05\x00", 4)), ByteString::npos);
    EXPECT_NE(film.find(ByteString("\xBA\x82\x02\xD0", 4)), ByteString::npos);
    // The sound track's codec private data.
    EXPECT_NE(film.find(ByteString("\x63\xA2\x82\x11\x90", 5)), ByteString::npos);
}

TEST_F(FfmpegMuxerFiles, WritesWindowsMediaStreamsIntoAnAsfFile) {
    ASSERT_TRUE(FfmpegLibrary::Instance().IsLoaded());
    const WideString path = folder_.Path(L"film.wmv");
    ASSERT_TRUE(file_.Create(path));
    {
        FfmpegMuxer muxer(file_, "asf", path);
        const uint8_t sequenceHeader[] = {0x4F, 0xD1, 0x1A, 0x01};
        const uint8_t audioConfig[] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
        ASSERT_EQ(
            muxer.AddVideoStream(Format(), CodecId::Wmv3, sequenceHeader, {.codecTag = MakeFourCc('W', 'M', 'V', '3')}),
            0);
        ASSERT_EQ(muxer.AddAudioStream(CodecId::WmaV2, 44100, 2, 128'000, 0, audioConfig, {1, 1000}, 2973), 1);
        ASSERT_TRUE(muxer.Begin());
        for (int frame = 0; frame < 10; ++frame) {
            EXPECT_TRUE(muxer.WritePacket(Packet(frame * 40, 500), 0));
            EXPECT_TRUE(muxer.WritePacket(Packet(frame * 40, 2973), 1));
        }
        EXPECT_TRUE(muxer.Finish());
    }
    ASSERT_TRUE(file_.Close());
    const ByteString film = folder_.Read(L"film.wmv");
    // The header object's identifier, then the pictures' codec named in the stream properties.
    EXPECT_EQ(film.substr(0, 16), ByteString("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16));
    EXPECT_NE(film.find("WMV3"), ByteString::npos);
    EXPECT_GT(film.size(), 10u * (500 + 2973));
}

TEST_F(FfmpegMuxerFiles, AnEncoderOpenLeavesOthersFewerThreads) {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    ASSERT_TRUE(library.IsLoaded());
    const ScopedAvailableMemory memory({size_t{1} << 31});
    const AVCodec* mpeg4 = library.FindEncoder(library.FfmpegCodecId(CodecId::Mpeg4).value());
    ASSERT_NE(mpeg4, nullptr);
    const int32_t alone = library.EncoderThreadCount(CodecId::Mpeg4);
    AVCodecContext* context = library.AllocCodecContext(mpeg4);
    ASSERT_NE(context, nullptr);
    context->width = 96;
    context->height = 64;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 25};
    ASSERT_GE(library.OpenCodec(context, mpeg4, nullptr), 0);
    EXPECT_EQ(library.EncoderThreadCount(CodecId::Mpeg4), std::max(alone - 1, 2));
    EXPECT_EQ(library.CloseCodec(context), 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(library.EncoderThreadCount(CodecId::Mpeg4), alone);
}

TEST_F(FfmpegMuxerFiles, AfterAFailedWriteEveryPacketFails) {
    ASSERT_TRUE(FfmpegLibrary::Instance().IsLoaded());
    const WideString path = folder_.Path(L"full.mkv");
    ASSERT_TRUE(WriteWholeFile(path, {}));
    file_.Attach(ReadOnlyHandle(path));  // Every write fails, as on a full disk.
    FfmpegMuxer muxer(file_, "matroska", path);
    const uint8_t config[] = {0x12, 0x10};
    ASSERT_EQ(muxer.AddAudioStream(CodecId::Aac, 44100, 2, 128'000, 1024, config), 0);
    // The header may wait in the library's buffer; a packet larger than that buffer reaches the file.
    (void)muxer.Begin();
    EXPECT_FALSE(muxer.WritePacket(Packet(0, 100'000), 0));
    EXPECT_FALSE(muxer.WritePacket(Packet(23, 100), 0));
    EXPECT_FALSE(muxer.Finish());
    EXPECT_FALSE(file_.Ok());
}

// Matroska's blocks hold their data unchanged: where each packet landed in the file, or npos when it was dropped.
size_t PlaceOf(const ByteString& film, uint8_t fill) {
    return film.find(ByteString(40, char(fill)));
}

TEST_F(FfmpegMuxerFiles, TheLibraryStampsTheSoundAndPacketsGoInAsTheyCome) {
    ASSERT_TRUE(FfmpegLibrary::Instance().IsLoaded());
    const H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 96, 64), {}, {.globalHeaders = true}, &task_);
    ASSERT_TRUE(encoder.IsWorking());
    const ByteBuffer parameterSets(encoder.StreamHeaders().begin(), encoder.StreamHeaders().end());
    const WideString path = folder_.Path(L"stamped.mkv");
    ASSERT_TRUE(file_.Create(path));
    {
        FfmpegMuxer muxer(file_, "matroska", path);
        ASSERT_EQ(muxer.AddVideoStream(Format(), CodecId::H264, parameterSets), 0);
        const uint8_t config[] = {0x12, 0x10};
        ASSERT_EQ(muxer.AddAudioStream(CodecId::Aac, 44100, 2, 128'000, 1024, config), 1);
        ASSERT_TRUE(muxer.Begin());
        // A picture at 2 s comes first; the library would put it after the sound if it ordered the packets.
        EncodedPacket picture = Packet(2000, 64);
        std::fill(picture.data.begin(), picture.data.end(), 0xB0);
        std::copy_n("\0\0\0\1\x65", 5, picture.data.begin());  // One slice, in Annex B.
        ASSERT_TRUE(muxer.WritePacket(picture, 0));
        // Sound whose own times run backwards: each packet is stamped after the one before, so none is refused.
        for (int i = 0; i < 5; ++i) {
            EncodedPacket sound = Packet(400 - 100 * i, 60);
            std::fill(sound.data.begin(), sound.data.end(), uint8_t(0xA0 + i));
            ASSERT_TRUE(muxer.WritePacket(sound, 1));
        }
        EXPECT_TRUE(muxer.Finish());
    }
    ASSERT_TRUE(file_.Close());
    const ByteString film = folder_.Read(L"stamped.mkv");
    ASSERT_NE(PlaceOf(film, 0xB0), ByteString::npos);
    size_t previous = PlaceOf(film, 0xB0);
    for (int i = 0; i < 5; ++i) {
        const size_t place = PlaceOf(film, uint8_t(0xA0 + i));
        ASSERT_NE(place, ByteString::npos) << i;
        EXPECT_GT(place, previous) << i;
        previous = place;
    }
}

TEST_F(FfmpegMuxerFiles, SeeksOnlyFromTheStartAndPastTheEndWithoutFillingTheGap) {
    const WideString path = folder_.Path(L"seek.bin");
    ASSERT_TRUE(file_.Create(path));
    ASSERT_EQ(FfmpegMuxer::IoWrite(&file_, reinterpret_cast<const uint8_t*>("abc"), 3), 3);
    const struct {
        int64_t offset;
        int whence;
        int64_t result;
    } cases[] = {
        {1, SEEK_CUR, -1},
        {0, SEEK_END, -1},
        {0, AVSEEK_SIZE, -1},
        {-1, SEEK_SET, -1},
        // Far past the end: nothing is allocated for the gap, which no write follows.
        {int64_t{1} << 40, SEEK_SET, int64_t{1} << 40},
        {1, SEEK_SET, 1},
        {8, SEEK_SET, 8},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(FfmpegMuxer::IoSeek(&file_, test.offset, test.whence), test.result) << test.offset;
    }
    EXPECT_EQ(FfmpegMuxer::IoSeek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(FfmpegMuxer::IoWrite(nullptr, reinterpret_cast<const uint8_t*>("d"), 1), -1);
    // The write at 8 leaves zeros between the end and itself.
    ASSERT_EQ(FfmpegMuxer::IoWrite(&file_, reinterpret_cast<const uint8_t*>("de"), 2), 2);
    ASSERT_TRUE(file_.Close());
    EXPECT_EQ(folder_.Read(L"seek.bin"), ByteString("abc\0\0\0\0\0de", 10));
}

TEST_F(FfmpegMuxerFiles, WithoutAFormatTakesNoStream) {
    ASSERT_TRUE(file_.Create(folder_.Path(L"film.bin")));
    for (const char* name : {static_cast<const char*>(nullptr), "no such format"}) {
        FfmpegMuxer muxer(file_, name);
        EXPECT_EQ(muxer.AddVideoStream(Format(), CodecId::H264, {}), -1);
        EXPECT_EQ(muxer.AddAudioStream(CodecId::Mp3, 44100, 2, 128'000, 1152, {}), -1);
        EXPECT_FALSE(muxer.Begin());
    }
}

}  // namespace
}  // namespace vesk
