#include "vesk/video/mp4_writer.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

VideoFormat Format720(double rate) {
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Yuv420, 1279, 720);
    format.frameRate = rate;
    return format;
}

// A key frame in Annex B: parameter sets, then one slice.
ByteBuffer KeyFrame(size_t sliceBytes) {
    ByteBuffer data = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0, 0, 0, 1, 0x68, 0xEE, 0x3C, 0x80, 0, 0, 0, 1, 0x65};
    data.resize(data.size() + sliceBytes, 0x11);
    return data;
}

EncodedPacket Packet(ByteBuffer data, int64_t pts, int64_t dts, Rational base, bool key) {
    return {pts, dts, base, key, std::move(data)};
}

TEST(Mp4Writer, TimeScalesFromFrameRates) {
    const struct {
        double rate;
        Rational duration;
        uint32_t timeScale;
        uint32_t sampleDuration;
    } cases[] = {
        {30, {1, 30}, 15360, 512}, {30000.0 / 1001, {1001, 30000}, 30000, 1001}, {29.97, {100, 2997}, 11988, 400}};
    TempFolder folder;
    for (const auto& test : cases) {
        const WideString path = folder.Path(L"rate.mp4");
        OutputFileStream file;
        ASSERT_TRUE(file.Create(path));
        Mp4Writer writer(file, {});
        EXPECT_EQ(writer.AddVideoTrack(Format720(test.rate)), 0);
        EXPECT_EQ(writer.FrameDuration(), test.duration) << test.rate;
        EXPECT_EQ(writer.AddVideoTrack(Format720(test.rate)), -1);
        // A configuration record from the encoder: its packets are length-prefixed already and go in as they are.
        const ByteBuffer record = {1, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0, 0};
        writer.SetVideoCodecConfig(record);
        ASSERT_TRUE(writer.Begin());
        const ByteBuffer frame = {0, 0, 0, 3, 0x65, 0x88, 0x84};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(writer.WritePacket(Packet(frame, i, i, test.duration, true), 0));
        }
        ASSERT_TRUE(writer.Finish());
        const Mp4File mp4(ReadWholeFile(path).value());
        EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/mdhd"), 12), test.timeScale) << test.rate;
        const ByteSpan times = mp4.Box("moov/trak/mdia/minf/stbl/stts");
        EXPECT_EQ(ReadBe32(times, 4), 1u);
        EXPECT_EQ(ReadBe32(times, 12), test.sampleDuration) << test.rate;
        const ByteSpan sizes = mp4.Box("moov/trak/mdia/minf/stbl/stsz");
        EXPECT_EQ(ReadBe32(sizes, 4), frame.size());
        EXPECT_TRUE(mp4.Box("moov/trak/mdia/minf/stbl/ctts").empty());
        const ByteSpan entry = mp4.Box("moov/trak/mdia/minf/stbl/stsd");
        EXPECT_NE(std::search(entry.begin(), entry.end(), record.begin(), record.end()), entry.end());
    }
}

TEST(Mp4Writer, WritesChunksSyncSamplesEditsAndAudioClock) {
    TempFolder folder;
    const WideString path = folder.Path(L"a.mp4");
    OutputFileStream file;
    ASSERT_TRUE(file.Create(path));
    Mp4Writer writer(file, {VideoCodec::H264, AudioCodec::Aac, 128, 0});
    ASSERT_EQ(writer.AddVideoTrack(Format720(30)), 0);
    ASSERT_EQ(writer.AddAudioTrack(44100), 1);
    writer.SetAudioCodecConfig(ByteBuffer{0x12, 0x10});
    ASSERT_TRUE(writer.Begin());
    // 200 video samples of 8,000 bytes once rewritten with lengths, the first presented 2 s late; audio with times
    // that the writer must ignore.
    for (int i = 0; i < 200; ++i) {
        ByteBuffer data = i == 0 ? KeyFrame(8000 - 22) : ByteBuffer{0, 0, 0, 1, 0x41};
        if (i > 0) {
            data.resize(8000, 0x22);
        }
        ASSERT_TRUE(writer.WritePacket(Packet(data, i + 60, i, {1, 30}, i == 0), 0));
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.WritePacket(Packet(ByteBuffer(300, 7), 99999, 99999, {1, 44100}, true), 1));
    }
    ASSERT_TRUE(writer.Finish());

    const Mp4File mp4(ReadWholeFile(path).value());
    const ByteSpan video = mp4.Box("moov/trak/mdia/minf/stbl/stsc");
    EXPECT_EQ(ReadBe32(video, 4), 2u);  // Entries (1, 131, 1) and (2, 69, 1).
    EXPECT_EQ(ReadBe32(video, 8), 1u);
    EXPECT_EQ(ReadBe32(video, 12), 131u);
    EXPECT_EQ(ReadBe32(video, 20), 2u);
    EXPECT_EQ(ReadBe32(video, 24), 69u);
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/minf/stbl/stss"), 4), 1u);
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/minf/stbl/stsz"), 4), 8000u);
    const ByteSpan edits = mp4.Box("moov/trak/edts/elst");
    EXPECT_EQ(ReadBe32(edits, 4), 2u);
    EXPECT_EQ(ReadBe32(edits, 8), 2000u);
    EXPECT_EQ(ReadBe32(edits, 12), 0xFFFFFFFFu);
    EXPECT_EQ(ReadBe32(edits, 24), 60u * 512);
    EXPECT_FALSE(mp4.Box("moov/trak/mdia/minf/stbl/stco").empty());
    // The audio track: three frames at 0, 1024 and 2048, one run in stts, and one edit of its 70 ms (3072 samples
    // at 44,100 Hz, rounded up) from its start.
    const ByteSpan audio = mp4.Box("moov/trak[1]/mdia/minf/stbl/stts");
    EXPECT_EQ(ReadBe32(audio, 4), 1u);
    EXPECT_EQ(ReadBe32(audio, 8), 3u);
    EXPECT_EQ(ReadBe32(audio, 12), 1024u);
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak[1]/mdia/mdhd"), 16), 3072u);
    const ByteSpan audioEdits = mp4.Box("moov/trak[1]/edts/elst");
    EXPECT_EQ(ReadBe32(audioEdits, 4), 1u);
    EXPECT_EQ(ReadBe32(audioEdits, 8), 70u);
    EXPECT_EQ(ReadBe32(audioEdits, 12), 0u);
    // An avcC built from the parameter sets of the first key frame.
    const ByteSpan config = mp4.Box("moov/trak/mdia/minf/stbl/stsd");
    EXPECT_NE(std::search(config.begin(), config.end(), std::begin("avcC\x01\x64"), std::end("avcC\x01\x64") - 1),
              config.end());
}

TEST(Mp4Writer, TheFirstKeyFrameWithParameterSetsGivesTheConfiguration) {
    TempFolder folder;
    const WideString path = folder.Path(L"config.mp4");
    OutputFileStream file;
    ASSERT_TRUE(file.Create(path));
    Mp4Writer writer(file, {});
    ASSERT_EQ(writer.AddVideoTrack(Format720(30)), 0);
    ASSERT_TRUE(writer.Begin());
    // A key frame without parameter sets gives none, and with no configuration yet it goes in unchanged.
    const ByteBuffer bare = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
    ASSERT_TRUE(writer.WritePacket(Packet(bare, 0, 0, {1, 30}, true), 0));
    ASSERT_TRUE(writer.WritePacket(Packet(KeyFrame(10), 1, 1, {1, 30}, true), 0));
    // A later key frame of another profile does not replace the configuration.
    ByteBuffer other = KeyFrame(10);
    other[5] = 0x4D;
    ASSERT_TRUE(writer.WritePacket(Packet(other, 2, 2, {1, 30}, true), 0));
    ASSERT_TRUE(writer.Finish());
    const Mp4File mp4(ReadWholeFile(path).value());
    const ByteSpan sizes = mp4.Box("moov/trak/mdia/minf/stbl/stsz");
    ASSERT_EQ(ReadBe32(sizes, 8), 3u);
    EXPECT_EQ(ReadBe32(sizes, 12), bare.size());
    // Then with lengths: 4 + 5 for the sequence set, 4 + 4 for the picture set, 4 + 11 for the slice.
    EXPECT_EQ(ReadBe32(sizes, 16), 32u);
    EXPECT_EQ(ReadBe32(sizes, 20), 32u);
    const ByteSpan entry = mp4.Box("moov/trak/mdia/minf/stbl/stsd");
    const ByteBuffer record = {'a', 'v', 'c', 'C', 1, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0, 5, 0x67, 0x64};
    EXPECT_NE(std::search(entry.begin(), entry.end(), record.begin(), record.end()), entry.end());
}

// Sound that runs past the last picture: the movie lasts as long as its longest track unless a length was given.
TEST(Mp4Writer, TheMovieLastsAsItsLongestTrackOrAsGiven) {
    const struct {
        std::optional<int64_t> given;
        uint32_t durationMs;
    } tests[] = {{std::nullopt, 233}, {500, 500}, {100, 100}};
    for (const auto& test : tests) {
        TempFolder folder;
        const WideString path = folder.Path(L"long.mov");
        OutputFileStream file;
        ASSERT_TRUE(file.Create(path));
        MovWriter writer(file, {VideoCodec::H264, AudioCodec::Aac, 128, 44100});
        ASSERT_EQ(writer.AddVideoTrack(Format720(25)), 0);
        ASSERT_EQ(writer.AddAudioTrack(44100), 1);
        ASSERT_TRUE(writer.Begin());
        // Three pictures (120 ms) and ten sound frames (10,240 samples: 232.2 ms, rounded up).
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.WritePacket(Packet(KeyFrame(100), i, i, {1, 25}, true), 0));
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(writer.WritePacket(Packet(ByteBuffer(300, 7), NoTime, NoTime, {1, 44100}, true), 1));
        }
        if (test.given) writer.SetDuration(*test.given);
        ASSERT_TRUE(writer.Finish());
        const Mp4File mp4(ReadWholeFile(path).value());
        EXPECT_EQ(ReadBe32(mp4.Box("moov/mvhd"), 16), test.durationMs) << test.durationMs;
        EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/tkhd"), 20), 120u);
        EXPECT_EQ(ReadBe32(mp4.Box("moov/trak[1]/tkhd"), 20), 233u);
    }
}

TEST(Mp4Writer, TheDescribedSampleRateIsTheAudioTracks) {
    TempFolder folder;
    const WideString path = folder.Path(L"sound.mp4");
    OutputFileStream file;
    ASSERT_TRUE(file.Create(path));
    Mp4Writer writer(file, {VideoCodec::H264, AudioCodec::Aac, 128, 48000});
    ASSERT_EQ(writer.AddAudioTrack(22050), 0);
    ASSERT_TRUE(writer.Begin());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.WritePacket(Packet(ByteBuffer(300, 7), NoTime, NoTime, {1, 48000}, true), 0));
    }
    ASSERT_TRUE(writer.Finish());
    const Mp4File mp4(ReadWholeFile(path).value());
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/mdhd"), 12), 48000u);
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/edts/elst"), 8), 64u);  // 3072 samples at 48,000 Hz.
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/edts/elst"), 12), 0u);
}

TEST(Mp4Writer, TakesTheWideFormsBeyondTheLimits) {
    TempFolder folder;
    const WideString path = folder.Path(L"wide.mov");
    OutputFileStream file;
    ASSERT_TRUE(file.Create(path));
    MovWriter writer(file, {}, {.largeMediaBox = 1000, .wideChunkOffset = 1000});
    ASSERT_EQ(writer.AddVideoTrack(Format720(25)), 0);
    ASSERT_TRUE(writer.Begin());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writer.WritePacket(Packet(KeyFrame(600), i, NoTime, {1, 25}, true), 0));
    }
    // Too short to hold a NAL unit: it keeps its place in time as a sample of no bytes.
    ASSERT_TRUE(writer.WritePacket(Packet({0, 0, 1, 0x65}, 3, NoTime, {1, 25}, true), 0));
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(path).value();
    // ftyp of 20 bytes, then the 64-bit header in place of the room left for it.
    EXPECT_EQ(ReadBe32(bytes, 20), 1u);
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "mdat");
    const Mp4File mp4(bytes);
    EXPECT_EQ(mp4.Box("moov/mvhd").size(), 100u);
    EXPECT_TRUE(mp4.Box("moov/trak/mdia/minf/stbl/stss").empty());
    const ByteSpan sizes = mp4.Box("moov/trak/mdia/minf/stbl/stsz");
    EXPECT_EQ(ReadBe32(sizes, 4), 0u);
    EXPECT_EQ(ReadBe32(sizes, 8), 4u);
    EXPECT_EQ(ReadBe32(sizes, 24), 0u);
    EXPECT_FALSE(mp4.Box("moov/trak/mdia/minf/stbl/co64").empty());
    EXPECT_EQ(ReadBe32(mp4.Box("moov/trak/mdia/hdlr"), 4), ReadBe32(AsBytes("mhlr"), 0));
}

TEST(Mp4Writer, AFailedWriteIsNeverSuccess) {
    TempFolder folder;
    const WideString path = folder.Path(L"full.mp4");
    ASSERT_TRUE(WriteWholeFile(path, {}));
    OutputFileStream file;
    file.Attach(ReadOnlyHandle(path));  // Every write fails, as on a full disk.
    Mp4Writer writer(file, {});
    ASSERT_EQ(writer.AddVideoTrack(Format720(30)), 0);
    (void)writer.Begin();
    (void)writer.WritePacket(Packet(KeyFrame(2 << 20), 0, 0, {1, 30}, true), 0);
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(file.Ok());
}

/// Hears what the writer records of itself.
class RecordedEvents final : public Diagnostics {
public:
    std::vector<WideString> events;
    void IncrementUsageCounter(std::wstring_view) override {}
    void RecordFailure(std::wstring_view, std::wstring_view) override {}
    void RecordCallStack(std::wstring_view identifier) override { events.emplace_back(identifier); }
    void ReportAllocationFailure() override {}
};

/// An oversized packet is refused and kept, with where it came from, for a report.
TEST(Mp4Writer, RefusesOversizedPackets) {
    RecordedEvents recorded;
    const ScopedService<Diagnostics> diagnostics(recorded);
    OutputFileStream file;
    TempFolder folder;
    ASSERT_TRUE(file.Create(folder.Path(L"big.mp4")));
    Mp4Writer writer(file, {});
    ASSERT_EQ(writer.AddVideoTrack(Format720(30)), 0);
    ASSERT_TRUE(writer.Begin());
    EXPECT_FALSE(writer.WritePacket(Packet(ByteBuffer(10'000'001, 0), 0, 0, {1, 30}, true), 0));
    EXPECT_TRUE(writer.WritePacket(Packet({}, 0, 0, {1, 30}, true), 0));
    EXPECT_EQ(recorded.events, std::vector<WideString>{L"PKT_SZ: 10000001"});
}

}  // namespace
}  // namespace vesk
