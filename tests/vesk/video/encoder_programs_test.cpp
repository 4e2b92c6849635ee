// The encoders that run our encoder programs, against the real programs and against a stand-in that fails.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/core/file.h"
#include "vesk/core/settings.h"
#include "vesk/video/audio_encoder.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/video_encoder.h"

namespace vesk {
namespace {

// Used both as the program to run in place of an encoder and as the process name to count
// afterwards.
constexpr std::wstring_view StandIn = L"encoder_standin.exe";

// A picture of format 8 whose brightness follows its number.
VideoFrame Picture(int width, int height, int timeMs) {
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Yuv420, width, height);
    // Brightness stays within 16 to 215: row 0 at 40 ms gets 56, and row 160 at 40 ms wraps round
    // to 16. Both colour planes are 128, which is neutral, so the pictures are grey and differ by
    // time.
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const Plane plane = frame.image.GetPlane(id);
        for (int y = 0; y < plane.height; ++y) {
            std::fill_n(plane.Row(y), plane.width,
                        static_cast<uint8_t>(id == PlaneId::Main ? 16 + (y + timeMs) % 200 : 128));
        }
    }
    frame.timeMs = timeMs;
    return frame;
}

// Sets a variable of this process for as long as it lives, and then restores the old value.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const WideString& value) : name_(name) {
        wchar_t old[1024] = {};
        // When the value fits, the length returned leaves out the closing null; 0 stands for no
        // value. A value up to 1023 characters is kept for the destructor.
        const DWORD length = GetEnvironmentVariableW(name, old, 1024);
        if (length > 0 && length < 1024) old_ = old;
        SetEnvironmentVariableW(name, value.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    // A null value removes the variable, which is how one that did not exist before is restored.
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    // The pointer is kept, not the text, so the name must outlive the object. The tests pass
    // literals.
    const wchar_t* name_;
    std::optional<WideString> old_;
};

// Collects what the encoders hand out, so that tests can compare whole runs. Both helpers follow
// the order the encoders need: give input, take the packets that are ready, flush once, then take
// the rest.
class EncoderPrograms : public ComponentTest {
protected:
    // Encodes `count` pictures at 40 ms and drains; the packets in the order they came.
    std::vector<EncodedPacket> EncodeFilm(H264ProcessEncoder& encoder, int width, int height, int count) {
        std::vector<EncodedPacket> packets;
        EncodedPacket packet;
        for (int i = 0; i < count; ++i) {
            // Packets are taken after each picture, but the encoder may hold pictures back, so the
            // count at this point says nothing. Times start at 0 on each call, also when the
            // encoder has already been given pictures.
            EXPECT_TRUE(encoder.EncodeFrame(Picture(width, height, 40 * i))) << i;
            while (encoder.GetPacket(packet)) packets.push_back(std::move(packet));
        }
        // Flush is what releases the held pictures; without the second round of reading they would
        // be missing from the result.
        EXPECT_TRUE(encoder.Flush());
        while (encoder.GetPacket(packet)) packets.push_back(std::move(packet));
        return packets;
    }

    static std::vector<float> Tone(int frames, int channels) {
        std::vector<float> samples(size_t(frames) * channels);
        // i / channels is the number of the sample frame, so all channels of a frame carry the
        // same value. The step is per frame, not per second: at 44,100 Hz it makes about 440 Hz,
        // at 8,000 Hz about 80.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(float(i / channels) * 0.0627f);
        return samples;
    }

    // Encodes a second of tone and drains: the packets, and whether the encoder still works at the end.
    static std::pair<std::vector<EncodedPacket>, bool> EncodeSound(AudioEncoder& encoder, int rate, int channels) {
        std::vector<EncodedPacket> packets;
        EncodedPacket packet;
        // One block is a tenth of a second, 2205 frames at 22,050 Hz, and the same block is sent
        // ten times. The count passed to Encode is in frames, while the vector holds frames times
        // channels.
        const std::vector<float> tone = Tone(rate / 10, channels);
        for (int block = 0; block < 10; ++block) {
            // A refusal ends the input but not the run: Flush is still tried, and packets that
            // came before the failure are kept.
            if (!encoder.Encode(tone, rate / 10)) break;
            while (encoder.GetPacket(packet)) packets.push_back(std::move(packet));
        }
        if (encoder.Flush()) {
            while (encoder.GetPacket(packet)) packets.push_back(std::move(packet));
        }
        // IsWorking is asked after the last packet has been read, so a program that fails while
        // draining is noticed too.
        return {std::move(packets), encoder.IsWorking()};
    }

    const ScratchSettings settings_;
    // The encoders' shared files stay in the temporary folder; this one goes with the test.
    const TempFolder temporary_;
    // Declared after temporary_, whose path it needs. Members are destroyed in reverse, so the old
    // TMP is back before the folder goes.
    const ScopedVariable temporaryVariable_{L"TMP", temporary_.Path()};
};

TEST(H264ProcessEncoder, SizesTheSharedPicture) {
    // A planar picture takes one and a half bytes a pixel: 1920 x 1080 x 3 / 2 = 3,110,400. The
    // answer is 0 for another pixel format, and for 65536 x 65536, whose 6,442,450,944 bytes do
    // not fit 32 bits.
    EXPECT_EQ(H264ProcessEncoder::FrameBytes(ImageInfo(PixelFormat::Yuv420, 1920, 1080)), 3'110'400u);
    EXPECT_EQ(H264ProcessEncoder::FrameBytes(ImageInfo(PixelFormat::Bgra32, 1920, 1080)), 0u);
    EXPECT_EQ(H264ProcessEncoder::FrameBytes(ImageInfo(PixelFormat::Yuv420, 65536, 65536)), 0u);
    EXPECT_STREQ(H264ProcessEncoder::ProfileName(77), "main");
    // A profile number without a name gives empty text, not null.
    EXPECT_STREQ(H264ProcessEncoder::ProfileName(88), "");
}

TEST_F(EncoderPrograms, H264ComesWithItsHeadersAndEveryHeldPicture) {
    H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 160, 96), {}, {.globalHeaders = true, .profile = 100},
                               &task_);
    ASSERT_TRUE(encoder.IsWorking());
    const WideString shared = encoder.SharedFileName();
    // For this size the picture takes 160 x 96 x 3 / 2 = 23,040 bytes, so the file is 46,080 bytes
    // long.
    EXPECT_EQ(FileSizeByName(shared), 2u * 160 * 96 * 3 / 2);  // The picture, and room as large for its packet.
    EXPECT_EQ(ReadSettingString(L"Software", L"RunningEncoder"), L"X264");
    // The parameter sets, starting with a sequence parameter set.
    const ByteSpan headers = encoder.StreamHeaders();
    // The size is checked before byte 4 is read. That byte is the header of the first unit, behind
    // a prefix of four bytes, and its low five bits hold the type; 7 is a sequence parameter set.
    ASSERT_GT(headers.size(), 8u);
    EXPECT_EQ(headers[4] & 0x1F, 7);

    // A repeated time is accepted and not sent.
    ASSERT_TRUE(encoder.EncodeFrame(Picture(160, 96, 0)));
    EXPECT_TRUE(encoder.EncodeFrame(Picture(160, 96, 0)));
    // EncodeFilm begins at 0 again, so time 0 is offered three times in all. Counting its packets
    // shows that the repeats were dropped and that no held picture was lost.
    std::vector<EncodedPacket> packets = EncodeFilm(encoder, 160, 96, 30);
    EXPECT_EQ(packets.size(), 30u);  // Times 0, 0, 0, 40, ... 1160: the repeated 0 is sent once.
    ASSERT_FALSE(packets.empty());
    EXPECT_TRUE(packets.front().key);
    int64_t lastDts = INT64_MIN;
    for (const EncodedPacket& packet : packets) {
        EXPECT_EQ(packet.timeBase, (Rational{1, 1000}));
        // Decoding times must rise strictly, and the smallest 64-bit value lets the first packet
        // pass whatever its time.
        EXPECT_GT(packet.dts, lastDts);
        // A picture's time may lie before its decoding time, but by no more than 200 ms, which is
        // five pictures at 40 ms.
        EXPECT_GE(packet.pts, packet.dts - 200);
        lastDts = packet.dts;
    }
    EXPECT_FALSE(encoder.GetPacket(packets.front()));
}

TEST_F(EncoderPrograms, H264LeavesNoProgramAndItsSharedFileBehind) {
    // A temporary folder with a percent sign and letters beyond ASCII: the name is formatted once and sent as UTF-8.
    const WideString temp = folder_.Path(L"t%s%d \u00d8rvik\u00e9");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    // Replaces the fixture's TMP until the end of this test, so both encoders below put their
    // shared files into the oddly named folder.
    const ScopedVariable tmp(L"TMP", temp);
    WideString shared;
    {
        H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {.profile = 66}, &task_);
        ASSERT_TRUE(encoder.IsWorking());
        shared = encoder.SharedFileName();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with the folder and "\shmf".
        EXPECT_EQ(shared.rfind(temp + L"\\shmf", 0), 0u) << WideToUtf8(shared);
        EXPECT_EQ(EncodeFilm(encoder, 64, 64, 5).size(), 5u);
        // The program is still there after the flush; the encoder's destructor ends it, as the
        // count after the block shows.
        EXPECT_EQ(CountProcesses(L"x264enc5.exe"), 1);
    }
    EXPECT_EQ(CountProcesses(L"x264enc5.exe"), 0);
    // The shared file stays in the temporary folder, and the next run makes one under a new name.
    EXPECT_TRUE(FileExists(shared));
    H264ProcessEncoder next(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {.profile = 66}, &task_);
    ASSERT_TRUE(next.IsWorking());
    // The first file still exists at this point, so using its name again would open or overwrite
    // what the earlier run left.
    EXPECT_NE(next.SharedFileName(), shared);
    EXPECT_TRUE(FileExists(next.SharedFileName()));
}

TEST(SharedMemoryFile, DeletesOnCloseOnlyWhenAsked) {
    TempFolder folder;
    const ScopedVariable tmp(L"TMP", folder.Path());
    for (const bool deleteOnClose : {false, true}) {
        SharedMemoryFile file;
        ASSERT_TRUE(file.Create(4096));
        EXPECT_EQ(file.Bytes().size(), 4096u);
        // Writing the last byte shows that the mapping covers the whole size asked for, not merely
        // that Bytes() reports it.
        file.Bytes()[4095] = 7;
        // The name is copied first because Close empties it, and without the copy there would be
        // nothing to look for on the disk.
        const WideString name = file.Name();
        file.SetDeleteOnClose(deleteOnClose);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.Name().empty());
        EXPECT_EQ(FileExists(name), !deleteOnClose);
    }
}

// In this pixel format one colour sample covers two by two pixels, so odd sides cannot be divided.
// The refusal has to come before a program is started, which the process count shows.
TEST_F(EncoderPrograms, H264RefusesWhatItCannotEncode) {
    const struct {
        ImageInfo format;
        const char* why;
    } cases[] = {
        {ImageInfo(PixelFormat::Yuv420, 63, 64), "odd width"},
        {ImageInfo(PixelFormat::Yuv420, 64, 63), "odd height"},
        {ImageInfo(PixelFormat::Bgra32, 64, 64), "not planar"},
    };
    for (const auto& test : cases) {
        H264ProcessEncoder encoder(test.format, {}, {}, &task_);
        EXPECT_FALSE(encoder.IsWorking()) << test.why;
        EXPECT_EQ(CountProcesses(L"x264enc5.exe"), 0) << test.why;
    }
    components_.Remove(L"x264enc5");
    H264ProcessEncoder missing(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {}, &task_);
    EXPECT_FALSE(missing.IsWorking());
    EXPECT_TRUE(folder_.Names().empty());

    // An encoder that could not start is still a usable object: a picture given to it is refused.
    H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {}, &task_);
    EXPECT_FALSE(encoder.EncodeFrame(Picture(64, 64, 0)));
}

TEST_F(EncoderPrograms, H264FailsOnABrokenProgram) {
    components_.Use(L"x264enc5", StandIn);
    const struct {
        const wchar_t* mode;
        bool starts;
    } cases[] = {{L"hang", false}, {L"picture-size", true}, {L"picture-die", true}};
    for (const auto& test : cases) {
        const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", test.mode);
        // A program that never answers is given up on when the work is cancelled.
        task_.cancelled = std::wstring_view(test.mode) == L"hang";
        WideString shared;
        {
            H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {}, &task_);
            // Read while the encoder exists. It may be empty if the start failed before a file was
            // made, which the check after the block allows for.
            shared = encoder.SharedFileName();
            EXPECT_EQ(encoder.IsWorking(), test.starts) << WideToUtf8(test.mode);
            if (test.starts) {
                // The picture's answer is read before the call returns; one cut short or claiming more room than
                // there is fails the encoder.
                EXPECT_FALSE(encoder.EncodeFrame(Picture(64, 64, 0))) << WideToUtf8(test.mode);
                EncodedPacket packet;
                // Either call may be the one to fail, but no packet may come out, and the encoder
                // must stay failed afterwards.
                EXPECT_FALSE(encoder.Flush() && encoder.GetPacket(packet)) << WideToUtf8(test.mode);
                EXPECT_FALSE(encoder.IsWorking()) << WideToUtf8(test.mode);
            }
        }
        task_.cancelled = false;
        // The shared file stays behind, as after any run.
        EXPECT_TRUE(shared.empty() || FileExists(shared)) << WideToUtf8(test.mode);
        EXPECT_EQ(CountProcesses(StandIn), 0) << WideToUtf8(test.mode);
    }
}

TEST_F(EncoderPrograms, H264StartRecordGivesThePixelShapeAndTheSettings) {
    components_.Use(L"x264enc5", StandIn);
    const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"picture-record");
    // Puts the number together from single bytes because the record has no padding: fields lie at
    // odd offsets such as 1 and 5.
    const auto le32 = [](ByteSpan bytes, size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    const struct {
        int aspectX, aspectY;
        EncodingQuality quality;
        H264EncoderOptions options;
        const char* profile;
    } cases[] = {
        // Square pixels of a 16:9 picture stay 1:1: the record carries the shape of one pixel, not of the picture.
        {1, 1, {}, {.globalHeaders = true, .threads = 2, .profile = 100}, "high"},
        {16, 15, {.qualityMode = false, .kbps = 2500}, {.bluray = true, .delimiters = true, .profile = 77}, "main"},
    };
    for (const auto& test : cases) {
        ImageInfo format(PixelFormat::Yuv420, 192, 108);
        format.aspectX = test.aspectX;
        format.aspectY = test.aspectY;
        H264ProcessEncoder encoder(format, test.quality, test.options, &task_);
        ASSERT_TRUE(encoder.IsWorking());
        const ByteSpan record = encoder.StreamHeaders();
        // The fields fill the record without gaps: the shared file's name has 256 bytes from 37 up
        // to the flag at 293, and the profile has 20 from 294 up to the flag at 314. The length is
        // asserted first because the reads below depend on it.
        ASSERT_EQ(record.size(), 327u);
        EXPECT_EQ(record[0], test.options.globalHeaders ? 1 : 0);
        EXPECT_EQ(le32(record, 1), 192u);
        EXPECT_EQ(le32(record, 5), 108u);
        EXPECT_EQ(le32(record, 9), uint32_t(test.aspectX));
        EXPECT_EQ(le32(record, 13), uint32_t(test.aspectY));
        EXPECT_EQ(le32(record, 17), 1u);
        EXPECT_EQ(le32(record, 21), 1000u);
        double crf = 0;
        std::memcpy(&crf, record.data() + 25, sizeof crf);
        // Quality and bit rate exclude each other: in quality mode this field carries the value
        // and the rate at 315 is 0, otherwise this one is 0 and the rate is sent, 2500 in the
        // second row.
        EXPECT_EQ(crf, test.quality.qualityMode ? double(QualityValue(test.quality.level, CodecId::H264)) : 0.0);
        EXPECT_EQ(le32(record, 33), uint32_t(test.options.threads));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 37)),
                  WideToUtf8(encoder.SharedFileName()).c_str());
        EXPECT_EQ(record[293], test.options.bluray ? 1 : 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 294), test.profile);
        EXPECT_EQ(record[314], test.options.delimiters ? 1 : 0);
        EXPECT_EQ(le32(record, 315), uint32_t(test.quality.qualityMode ? 0 : test.quality.kbps));
        // This field and the next are the same for both rows, whatever the options say.
        EXPECT_EQ(le32(record, 319), 0xFFFFFFFFu);
        EXPECT_EQ(le32(record, 323), 0x12345u);
    }
}

TEST_F(EncoderPrograms, H264TakesAnyMarkerAndHeadersCutShortAsNone) {
    components_.Use(L"x264enc5", StandIn);
    {
        const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"picture-marker");
        H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {}, &task_);
        ASSERT_TRUE(encoder.IsWorking());
        EXPECT_TRUE(encoder.EncodeFrame(Picture(64, 64, 0)));
        EncodedPacket packet;
        EXPECT_TRUE(encoder.Flush());
        EXPECT_FALSE(encoder.GetPacket(packet));  // A held picture of size 0: none is left.
        // An answer of size 0 ends the draining without counting as a failure.
        EXPECT_TRUE(encoder.IsWorking());
    }
    const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"picture-headers");
    {
        H264ProcessEncoder encoder(ImageInfo(PixelFormat::Yuv420, 64, 64), {}, {.globalHeaders = true}, &task_);
        // Headers were asked for and came incomplete, yet the encoder keeps working and reports
        // none. A caller that needs them must look at StreamHeaders() as well as IsWorking().
        EXPECT_TRUE(encoder.IsWorking());
        EXPECT_TRUE(encoder.StreamHeaders().empty());
    }
    EXPECT_EQ(CountProcesses(StandIn), 0);
}

TEST(PipeEncoder, BuildsThePrograms) {
    const struct {
        WideString arguments;
        const wchar_t* expected;
    } cases[] = {
        {AacPipeEncoder::Arguments(128, 44100, 2, true), L" -C 2 -R 44100 -b 128 -r -X -Z -o - -"},
        {AacPipeEncoder::Arguments(400, 48000, 7, false), L" -C 6 -R 48000 -b 320 -X -Z -o - -"},
        {AacPipeEncoder::Arguments(256, 48000, 8, false), L" -C 8 -R 48000 -b 256 -X -Z -o - -"},
        {Mp3PipeEncoder::Arguments(22050, 1, 64), L" -r -x -s 22.050 -m m -S -b 64 --cbr --nores --orvikvideo - -"},
        {Mp3PipeEncoder::Arguments(44100, 2, 128), L" -r -x -s 44.100 -m j -S -b 128 --cbr --nores --orvikvideo - -"},
        {Mp3PipeEncoder::Arguments(8000, 0, 32), L" -r -x -s 8.000 -S -b 32 --cbr --nores --orvikvideo - -"},
        {AmrPipeEncoder::Arguments(4750), L" MR475 - -"},
        {AmrPipeEncoder::Arguments(12200), L" MR122 - -"},
        {AmrPipeEncoder::Arguments(9000), L" MR74 - -"},
    };
    // Out-of-range values are adjusted without an error: 400 kbit/s becomes 320 and seven channels
    // become six. For MP3 a channel count of 0 leaves out the -m switch, and the rate is written
    // in kilohertz with three decimals. The AMR rate of 9000 is not one of the codec's modes and
    // becomes MR74.
    for (const auto& test : cases) EXPECT_EQ(test.arguments, test.expected);
}

// The first five bits are the object type, the next four the frequency index and the next four the
// channel configuration. 12 10 reads as 00010 0100 0010: type 2, index 4 for 44,100 Hz, two
// channels. Eight channels are written as configuration 7.
TEST(AacConfig, FollowsTheStandardsRanges) {
    const struct {
        int32_t rate;
        int32_t channels;
        ByteBuffer config;
        int32_t nearest;
    } cases[] = {
        {44100, 2, {0x12, 0x10}, 44100}, {48000, 1, {0x11, 0x88}, 48000}, {96000, 6, {0x10, 0x30}, 96000},
        {8000, 8, {0x15, 0xB8}, 8000},   {46009, 7, {0x11, 0xC0}, 44100}, {46008, 2, {0x12, 0x10}, 44100},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(AacAudioSpecificConfig(test.rate, test.channels), test.config) << test.rate;
        // The two rules can disagree. 46,009 Hz falls in the index range of 48,000, which starts
        // there, but it is 1,909 from 44,100 and 1,991 from 48,000, so the nearest rate is 44,100.
        EXPECT_EQ(NearestAacSampleRate(test.rate), test.nearest) << test.rate;
    }
    // These rates sit on the borders of the index ranges: 92,017 is the lowest that still counts
    // as index 0, and one less gives index 1.
    EXPECT_EQ(AacFrequencyIndex(92017), 0);
    EXPECT_EQ(AacFrequencyIndex(92016), 1);
    EXPECT_EQ(AacFrequencyIndex(11502), 9);
    EXPECT_EQ(AacFrequencyIndex(9390), 11);
    // A tie goes to the higher rate, the earlier in the list.
    EXPECT_EQ(NearestAacSampleRate(46050), 48000);
}

TEST_F(EncoderPrograms, AacAndMp3PacketsAreTimedByTheBytesDeliveredBeforeThem) {
    const auto aac = MakeAacAudioEncoder(2, 44100, 128, true, &task_);
    EXPECT_EQ(aac->CodecConfig(), (ByteBuffer{0x12, 0x10}));
    const auto [aacPackets, aacWorked] = EncodeSound(*aac, 44100, 2);
    EXPECT_TRUE(aacWorked);
    // A second of sound, and what the encoder held back at the end: about 44 frames at 128 kbit/s.
    EXPECT_GE(aacPackets.size(), 43u);
    // The place in samples of a constant-bit-rate stream: 16,000 bytes a second, so 32,000 bytes are 88,200
    // samples.
    int64_t delivered = 0;
    for (size_t i = 0; i < aacPackets.size(); ++i) {
        // The product is formed before the division, and the fraction is dropped. After 400 bytes
        // the time is 400 x 44100 / 16000 = 1102, not 1102.5. Rounding packet by packet instead
        // would let the error grow.
        EXPECT_EQ(aacPackets[i].pts, delivered * 44100 / 16000) << i;
        EXPECT_EQ(aacPackets[i].dts, aacPackets[i].pts);
        EXPECT_EQ(aacPackets[i].timeBase, (Rational{1, 44100}));
        EXPECT_TRUE(aacPackets[i].key);
        EXPECT_NE(aacPackets[i].data[0], 0xFF) << "raw frames have no ADTS header";
        // Added after the checks, because a packet's time counts the bytes before it and not its
        // own. The first packet is therefore at 0.
        delivered += int64_t(aacPackets[i].data.size());
    }

    const auto mp3 = MakeMp3AudioEncoder(1, 22050, 64, &task_);
    const auto [mp3Packets, mp3Worked] = EncodeSound(*mp3, 22050, 1);
    EXPECT_TRUE(mp3Worked);
    // 576 samples a frame: 39 frames for the second, and the encoder's delay.
    EXPECT_GE(mp3Packets.size(), 39u);
    delivered = 0;
    for (size_t i = 0; i < mp3Packets.size(); ++i) {
        // A frame here has 72 x 64000 / 22050 = 208.98 bytes, so it is 208 long, or 209 when the
        // padding bit is set. That is bit 1 of the third header byte.
        ASSERT_EQ(mp3Packets[i].data.size(), 208u + (mp3Packets[i].data[2] >> 1 & 1)) << "64 kbit/s at 22,050 Hz";
        EXPECT_EQ(mp3Packets[i].data[0], 0xFF);
        // 8,000 bytes a second: a frame of 208 bytes moves the clock by 573 samples, one of 209 by 576.
        EXPECT_EQ(mp3Packets[i].pts, delivered * 22050 / 8000) << i;
        delivered += int64_t(mp3Packets[i].data.size());
    }
    // Whole frames keep the clock within a frame of the samples encoded.
    EXPECT_NEAR(double(mp3Packets.back().pts), double(mp3Packets.size() - 1) * 576, 576);
    // Both encoder objects are still alive here. The programs have gone because their input was
    // ended and their output read to its end, not because of a destructor.
    EXPECT_EQ(CountProcesses(L"aacenc3.exe") + CountProcesses(L"mp3el2.exe"), 0);
}

TEST_F(EncoderPrograms, FramesForTheLibraryWriterFollowOneAnother) {
    // The library's muxer counts frames; sizes say nothing there.
    const auto aac = MakeAacAudioEncoder(2, 44100, 128, true, &task_, PacketTiming::Frames);
    const auto [packets, worked] = EncodeSound(*aac, 44100, 2);
    EXPECT_TRUE(worked);
    ASSERT_GE(packets.size(), 43u);
    for (size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i].pts, int64_t(i) * 1024);
}

TEST_F(EncoderPrograms, AmrFramesFollowTheFileHeaderAtTheSizeOfTheirMode) {
    // The frame's header byte names the mode and says that the frame is good.
    for (const auto& [bitRate, frameBytes, header] : {std::tuple{12200, size_t{32}, uint8_t{0x3C}},
                                                      {9000, size_t{20}, uint8_t{0x24}},
                                                      {4750, size_t{13}, uint8_t{0x04}}}) {
        EXPECT_EQ(AmrPipeEncoder::ModeFor(bitRate).frameBytes, frameBytes);
        // The program's encoder is handed over to the wrapper, which owns it from here on. 160 is
        // the length of a frame in samples, 20 ms at 8,000 Hz, and the packet times below advance
        // by it.
        PipeAudioEncoder encoder(std::make_unique<AmrPipeEncoder>(bitRate, &task_), 1, 8000, bitRate / 1000, 160, 0);
        ASSERT_TRUE(encoder.IsWorking()) << bitRate;
        const auto [packets, worked] = EncodeSound(encoder, 8000, 1);
        EXPECT_TRUE(worked) << bitRate;
        // A second is fifty frames of 20 ms.
        ASSERT_EQ(packets.size(), 50u) << bitRate;
        for (size_t i = 0; i < packets.size(); ++i) {
            ASSERT_EQ(packets[i].data.size(), frameBytes) << bitRate << " " << i;
            // This also shows that the file header is taken off before the first packet, which
            // would otherwise start with "#".
            EXPECT_EQ(packets[i].data[0], header) << bitRate << " " << i;
            EXPECT_EQ(packets[i].pts, int64_t(i) * 160);
        }
    }
    EXPECT_EQ(CountProcesses(L"amrenc2.exe"), 0);
    components_.Remove(L"amrenc2");
    AmrPipeEncoder missing(12200, &task_);
    EXPECT_FALSE(missing.IsStarted());
    // A program that never started has no output to wait for: nothing, at once, and nothing failed on the way.
    std::array<uint8_t, 32> frame{};
    EXPECT_EQ(missing.ReadPacketWaiting(frame), 0u);
    EXPECT_FALSE(missing.HasFailed());
}

TEST_F(EncoderPrograms, EncodeSpeechAndMp3WhereTheLibraryCannot) {
    // Speech is always 8 kHz mono, whatever the sound was.
    const auto amr = MakeProgramAudioEncoder(CodecId::AmrNb, 2, 44100, 12200, &task_);
    ASSERT_TRUE(amr && amr->IsWorking());
    // The encoder was asked for with stereo at 44,100 Hz, but the samples go in as mono at 8,000
    // Hz: converting the sound beforehand is the caller's part.
    const auto [amrPackets, amrWorked] = EncodeSound(*amr, 8000, 1);
    EXPECT_TRUE(amrWorked);
    ASSERT_EQ(amrPackets.size(), 50u);
    EXPECT_EQ(amrPackets[0].data.size(), 32u);
    const auto mp3 = MakeProgramAudioEncoder(CodecId::Mp3, 1, 22050, 64000, &task_);
    ASSERT_TRUE(mp3 && mp3->IsWorking());
    const auto [mp3Packets, mp3Worked] = EncodeSound(*mp3, 22050, 1);
    EXPECT_TRUE(mp3Worked);
    ASSERT_FALSE(mp3Packets.empty());
    EXPECT_EQ(mp3Packets[0].data.size(), 208u + (mp3Packets[0].data[2] >> 1 & 1)) << "64 kbit/s at 22,050 Hz";
    // For a codec without a program of this kind the result is a null pointer, so callers must
    // test the pointer before asking IsWorking().
    for (const CodecId other : {CodecId::Aac, CodecId::Ac3, CodecId::Mp2})
        EXPECT_FALSE(MakeProgramAudioEncoder(other, 2, 48000, 192000, &task_)) << int(other);
}

TEST_F(EncoderPrograms, ADeadOrBrokenProgramIsNeverSuccess) {
    components_.Use(L"aacenc3", StandIn);
    const struct {
        const wchar_t* mode;
        size_t packets;
    } cases[] = {{L"packets", 1}, {L"oversize", 0}, {L"die", 1}};
    for (const auto& test : cases) {
        const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", test.mode);
        const auto encoder = MakeAacAudioEncoder(2, 44100, 128, true, &task_);
        // All three modes start well, so a broken program shows only once its output is read.
        ASSERT_TRUE(encoder->IsWorking());
        const auto [packets, worked] = EncodeSound(*encoder, 44100, 2);
        // The empty and the negative length prefix are skipped; only the whole run of the stand-in counts as encoded.
        EXPECT_EQ(packets.size(), test.packets) << WideToUtf8(test.mode);
        // The dying program delivers as many packets as the good one, so the packet count cannot
        // tell success from failure; IsWorking() after the drain has to be asked.
        EXPECT_EQ(worked, std::wstring_view(test.mode) == L"packets") << WideToUtf8(test.mode);
    }
    components_.Remove(L"aacenc3");
    // The object is returned even though its program is missing, and reports that it does not
    // work. This differs from MakeProgramAudioEncoder, which gives null for a codec it does not
    // handle.
    EXPECT_FALSE(MakeAacAudioEncoder(2, 44100, 128, true, &task_)->IsWorking());
}

TEST_F(EncoderPrograms, AReadThatDoesNotWaitGivesNothingForAnEmptyLength) {
    components_.Use(L"aacenc3", StandIn);
    const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"packets");
    AacPipeEncoder encoder(128, 44100, 2, true, &task_);
    ASSERT_TRUE(encoder.IsStarted());
    ASSERT_TRUE(encoder.WriteInput(ByteBuffer(4096, 0)));
    // Ends the input, after which the program can finish by itself. Without this the wait below
    // would run to its limit.
    encoder.Finish();
    // Once the program has ended, its output soon lies whole in the encoder's queue.
    const auto start = std::chrono::steady_clock::now();
    // ReadPacket does not wait, so the test has to. The limit of ten seconds keeps a stuck program
    // from hanging the run, and the further pause gives the encoder time to queue what the program
    // wrote last.
    while (CountProcesses(StandIn) > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        Sleep(10);
    ASSERT_EQ(CountProcesses(StandIn), 0);
    Sleep(300);
    // The empty and the negative length each make one read give nothing; the packet after them comes whole.
    std::array<uint8_t, 16> packet{};
    // A result of 0 has several meanings: an empty length, a negative one, or no more output.
    // Callers of this read must ask IsFinished() and HasFailed() to know whether to go on, as the
    // checks at the end do.
    EXPECT_EQ(encoder.ReadPacket(packet), 0u);
    EXPECT_EQ(encoder.ReadPacket(packet), 0u);
    ASSERT_EQ(encoder.ReadPacket(packet), 3u);
    EXPECT_EQ(ByteBuffer(packet.begin(), packet.begin() + 3), (ByteBuffer{'a', 'b', 'c'}));
    EXPECT_EQ(encoder.ReadPacket(packet), 0u);
    EXPECT_FALSE(encoder.HasFailed());
    EXPECT_TRUE(encoder.IsFinished());
    EXPECT_TRUE(encoder.EndedWell());
}

TEST_F(EncoderPrograms, WaitingForAProgramEndsOnCancel) {
    components_.Use(L"mp3el2", StandIn);
    const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"hang");
    const auto start = std::chrono::steady_clock::now();
    {
        const auto encoder = MakeMp3AudioEncoder(2, 44100, 128, &task_);
        ASSERT_TRUE(encoder->IsWorking());
        ASSERT_TRUE(encoder->Encode(Tone(4410, 2), 4410));
        ASSERT_TRUE(encoder->Flush());
        // Raised after Flush, when the next GetPacket would wait for output that does not come.
        // The cancel has to end that wait with no packet and leave the encoder failed.
        task_.cancelled = true;
        EncodedPacket packet;
        EXPECT_FALSE(encoder->GetPacket(packet));
        EXPECT_FALSE(encoder->IsWorking());
    }
    // Measured after the block, so the limit covers ending the hanging program in the destructor
    // as well as the abandoned wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(CountProcesses(StandIn), 0);
}

TEST(LpcmAudioEncoder, SamplesBecomeTheTopThreeBytesOfTheFullScaleRoundedAwayFromZero) {
    const std::vector<float> samples{0.5f, -0.5f, 1.0f, 0.0f, -1.0f, 2.0f, -3.0f};
    ByteBuffer bytes(3 * samples.size());
    // The function gets a bare pointer, so the caller has to provide three bytes a sample. With a
    // full scale of 2^31 - 1, 0.5 is 1,073,741,823.5, which rounds away from zero to 40 00 00 00;
    // cut off instead, it would give 3F FF FF. Values beyond the range are held at its ends: 2.0
    // comes out like 1.0 and -3.0 like -1.0.
    FloatToPcm24BigEndian(samples, bytes.data());
    EXPECT_EQ(bytes, (ByteBuffer{0x40, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0x00, 0x00,
                                 0x00, 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00}));
}

TEST(LpcmAudioEncoder, PacketsOfTenMilliseconds) {
    LpcmAudioEncoder refused;
    EXPECT_FALSE(refused.Configure(44100, 2));
    EXPECT_FALSE(refused.Configure(48000, 3));

    LpcmAudioEncoder encoder;
    ASSERT_TRUE(encoder.Configure(48000, 2));
    // 530 frames are one packet of 480 and a rest of 50, which is the 100 samples of two channels
    // that stay behind.
    std::vector<float> samples(2 * 530, 0.5f);
    samples[0] = 1.0f;
    samples[1] = -0.5f;
    ASSERT_TRUE(encoder.Encode(samples, 530));
    EncodedPacket packet;
    ASSERT_TRUE(encoder.GetPacket(packet));
    // 480 frames x 2 channels x 3 bytes are 2880 bytes of sound, and four bytes of header precede
    // them. The header's first two bytes, 0B 40, are that 2880.
    ASSERT_EQ(packet.data.size(), 2884u);
    EXPECT_EQ(ByteBuffer(packet.data.begin(), packet.data.begin() + 10),
              (ByteBuffer{0x0B, 0x40, 0x31, 0xE0, 0x7F, 0xFF, 0xFF, 0xC0, 0x00, 0x00}));
    EXPECT_EQ(packet.pts, 0);
    EXPECT_FALSE(encoder.GetPacket(packet)) << "100 samples wait for more";
    // Turns the waiting rest into a full packet: 50 frames fill 300 bytes after the header, and
    // the remainder is zero.
    ASSERT_TRUE(encoder.Flush());
    ASSERT_TRUE(encoder.GetPacket(packet));
    // The first packet had E0 in this place: the bit of value 20 hex is set at the start of the
    // sound and clear in the packet after it.
    EXPECT_EQ(packet.data[3], 0xC0);
    EXPECT_EQ(packet.pts, 480);
    EXPECT_EQ(packet.data[4 + 299], 0x00);  // The last byte of the hundredth sample, 0.5 is 0x400000.
    EXPECT_EQ(packet.data[4 + 297], 0x40);
    EXPECT_TRUE(std::all_of(packet.data.begin() + 4 + 300, packet.data.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(encoder.GetPacket(packet));
}

}  // namespace
}  // namespace vesk
