/*
 * Checks transport stream packets byte by byte, then whole files written by the stream writer. The
 * packet tests build one packet or PES at a time and compare header bits, lengths, stuffing and
 * table checksums. All but the last writer test start a stream through BegunTsFile, feed it
 * packets and call Finish, which writes waiting audio, pads the file and completes the clip
 * information; only then are the files read back. The stream is walked in steps of 192 bytes: 4
 * bytes of arrival time, then a packet of 188 whose PID lies in bytes 5 and 6.
 */
#include "vesk/video/ts_writer.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

TEST(TsPacket, ClockReferenceTablesAndPesHeaders) {
    TsPacket pcr;
    // 27,000,000 ticks of 27 MHz are one second: a base of 90,000 at 90 kHz and an extension of 0.
    // The upper 32 of the base's 33 bits fill four bytes, 90,000 >> 1 = 0x0000AFC8.
    pcr.MakePcrPacket(27'000'000);
    const ByteBuffer bytes = pcr.Serialize();
    ASSERT_EQ(bytes.size(), 192u);
    EXPECT_EQ(ByteBuffer(bytes.begin() + 4, bytes.begin() + 14),
              (ByteBuffer{0x47, 0x10, 0x01, 0x20, 183, 0x10, 0x00, 0x00, 0xAF, 0xC8}));
    EXPECT_EQ(bytes[14], 0x7E);
    EXPECT_EQ(bytes[191], 0xFF);

    // Without the leading arrival time the packet is 188 bytes. Byte 4 is the pointer field, so
    // the section starts at byte 5; its length of 13 is 5 fixed bytes, 4 for the one program and 4
    // of CRC.
    TsPacket pat(false);
    pat.programs = {{1, 0x100}};
    pat.MakePat();
    const ByteBuffer table = pat.Serialize();
    ASSERT_EQ(table.size(), 188u);
    EXPECT_EQ(table[7], 13);  // Section length.
    // The CRC over the section, CRC included, leaves nothing.
    EXPECT_EQ(Crc32Mpeg2(ByteSpan(table).subspan(5, 3 + 13)), 0u);
    EXPECT_EQ(table[5 + 3 + 13], 0xFF);

    TsPacket flagged;
    flagged.pid = 0x1011;
    flagged.transportError = flagged.priority = true;
    flagged.scrambling = 3;
    flagged.continuity = 5;
    const ByteBuffer header = flagged.Serialize();
    // 0xB0 is the error bit 0x80, the priority bit 0x20 and 0x10 from the PID's top five bits;
    // 0xD5 is scrambling 3 << 6, the payload bit 0x10 and continuity 5.
    EXPECT_EQ(ByteBuffer(header.begin() + 4, header.begin() + 8), (ByteBuffer{0x47, 0xB0, 0x11, 0xD5}));

    const ByteBuffer video = PesPacket(ByteBuffer(70'000, 0), 0xE0, 90000, 87000);
    // 70,000 bytes do not fit the 16-bit length, and a video PES may give 0 for a length left
    // open.
    EXPECT_EQ(video[4] << 8 | video[5], 0);
    EXPECT_EQ(video[7], 0xC0);
    const ByteBuffer audio = PesPacket(ByteBuffer(70'000, 0), 0xBD, 90000, NoTime);
    EXPECT_EQ(audio[4] << 8 | audio[5], (70'000 + 14 - 6) & 0xFFFF);

    // Flags and header length by the times given; -1 is no time, like NoTime.
    const struct {
        // Each stamp takes 5 header bytes, so both make 10. A decode time without a presentation
        // time is dropped, since the format has no valid flags for it alone.
        int64_t pts, dts;
        uint8_t flags, headerLength, ptsPrefix;
    } timed[] = {{90000, 87000, 0xC0, 10, 0x30}, {90000, -1, 0x80, 5, 0x20}, {90000, NoTime, 0x80, 5, 0x20},
                 {-1, 87000, 0x00, 0, 0},        {-1, -1, 0x00, 0, 0},       {NoTime, NoTime, 0x00, 0, 0}};
    for (const auto& test : timed) {
        const ByteBuffer pes = PesPacket(ByteBuffer(3, 0xAA), 0xE0, test.pts, test.dts);
        ASSERT_EQ(pes.size(), 9u + test.headerLength + 3) << test.pts << " " << test.dts;
        EXPECT_EQ(pes[7], test.flags) << test.pts << " " << test.dts;
        EXPECT_EQ(pes[8], test.headerLength) << test.pts << " " << test.dts;
        if (test.headerLength > 0) {
            EXPECT_EQ(pes[9] & 0xF0, test.ptsPrefix);
        }
        EXPECT_EQ(pes[9 + test.headerLength], 0xAA);
    }
}

TEST(TsPacket, StuffingGrowsTheAdaptationFieldUpToAFullPacket) {
    // The field's own length byte counts towards the stuffing asked for: 1 gives length 0, 10
    // gives 9, and 10 then 5 gives 14. The length stops at 183, which with its own byte and the 4
    // header bytes fills 188.
    const struct {
        std::vector<size_t> counts;
        size_t length;  ///< Of the adaptation field; none when the packet has no field.
    } cases[] = {{{0}, 0},      {{1}, 0},         {{2}, 1},    {{10}, 9},  {{300}, 183},
                 {{10, 5}, 14}, {{10, 200}, 183}, {{1, 5}, 5}, {{1, 1}, 1}};
    for (const auto& test : cases) {
        TsPacket packet(false);
        for (const size_t count : test.counts) packet.AddStuffing(count);
        const ByteBuffer bytes = packet.Serialize();
        const bool field = test.counts != std::vector<size_t>{0};
        ASSERT_EQ(bytes.size(), field ? 5 + test.length : 4) << test.counts.back();
        // A field of 183 bytes leaves no room for payload, so the payload bit 0x10 is then clear.
        EXPECT_EQ(bytes[3] & 0x30, (field ? 0x20 : 0) | (test.length < 183 ? 0x10 : 0)) << test.counts.back();
        if (!field) continue;
        EXPECT_EQ(bytes[4], test.length);
        if (test.length > 0) {
            EXPECT_EQ(bytes[5], 0) << "the flags";
        }
        EXPECT_TRUE(std::all_of(bytes.begin() + 6, bytes.end(), [](uint8_t b) { return b == 0xFF; }));
    }
}

TEST(TsPacket, SourcePacketsLeadWithTheirArrivalTimeAndTheSelectionTableChecksOut) {
    TsPacket sit;
    sit.arrivalTime = 0x1234'5678;
    sit.MakeSit();
    const ByteBuffer bytes = sit.Serialize();
    ASSERT_EQ(bytes.size(), 192u);
    EXPECT_EQ(ByteBuffer(bytes.begin(), bytes.begin() + 8),
              (ByteBuffer{0x12, 0x34, 0x56, 0x78, 0x47, 0x40, 0x1F, 0x10}));
    // The section starts at byte 9, after arrival time, packet header and pointer field. Its
    // 12-bit length counts what follows its first 3 bytes, CRC included.
    const size_t length = size_t(bytes[10] & 0x0F) << 8 | bytes[11];
    EXPECT_EQ(length, 0x19u);
    EXPECT_EQ(Crc32Mpeg2(ByteSpan(bytes).subspan(9, 3 + length)), 0u);
    EXPECT_EQ(bytes[9 + 3 + length], 0xFF);
    EXPECT_EQ(bytes[191], 0xFF);
}

TEST(TsPacket, AProgramMapOfManyStreamsListsWhatFitsWithItsCrc) {
    TsPacket pmt(false);
    for (uint16_t pid = 0x1011; pid < 0x1011 + 40; ++pid) pmt.AddStream(0x1B, pid, {});
    pmt.MakePmt();
    const ByteBuffer bytes = pmt.Serialize();
    ASSERT_EQ(bytes.size(), 188u);
    const size_t length = size_t(bytes[6] & 0x0F) << 8 | bytes[7];
    ASSERT_LE(5 + 3 + length, bytes.size());
    EXPECT_EQ(Crc32Mpeg2(ByteSpan(bytes).subspan(5, 3 + length)), 0u);
    // 33 entries make a length of 13 + 165 = 178, ending at byte 186 of 188; a 34th would need
    // 191.
    EXPECT_EQ((length - 13) / 5, 33u);  // Entries of 5 bytes after the 9 fixed ones and the CRC.
    // The last added is listed first.
    EXPECT_EQ((bytes[18] & 0x1F) << 8 | bytes[19], 0x1011 + 39);
}

// A transport stream begun in a folder of its own, where its clip information is written beside it.
struct BegunTsFile {
    // Member order matters: the path is made from the folder, the writer works on the file and is
    // destroyed before it, and the folder goes last.
    TempFolder folder;
    WideString path = folder.Path(L"film.m2ts");
    OutputFileStream file;
    std::optional<TsWriter> writer;

    explicit BegunTsFile(double frameRate = 25, bool wideScreen = true, int64_t startMs = 0) {
        // An ASSERT cannot be used in a constructor, so a failed Create or Begin leaves the writer
        // empty, and each test checks that first.
        if (file.Create(path)) writer.emplace(file, path, frameRate, wideScreen, startMs);
        if (writer && !writer->Begin()) writer.reset();
    }
};

TEST(TsWriter, WritesWaitingAudioPadsAndPutsClipInformationBesideTheStream) {
    BegunTsFile film;
    ASSERT_TRUE(film.writer);
    TsWriter& writer = *film.writer;
    const WideString& path = film.path;
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(1000, 1)}, TsWriter::VideoStream));
    // Audio ahead of the video waits, and is written at the end rather than lost.
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 48000}, true, ByteBuffer(2884, 2)}, TsWriter::AudioStream));
    ASSERT_TRUE(writer.WritePacket({480, 480, {1, 48000}, true, ByteBuffer(2884, 2)}, TsWriter::AudioStream));
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(path).value();
    ASSERT_EQ(bytes.size() % (32 * 192), 0u);
    // The clock starts half a second before the first picture, which lies 600 s in.
    EXPECT_EQ(ReadBe32(bytes, 0), (uint64_t{53'955'000} * 300) & 0x3FFFFFFF);
    size_t audioPackets = 0;
    for (size_t at = 0; at < bytes.size(); at += 192) {
        ASSERT_EQ(bytes[at + 4], 0x47);
        audioPackets += ((bytes[at + 5] & 0x1F) << 8 | bytes[at + 6]) == 0x1100 ? 1 : 0;
    }
    EXPECT_EQ(audioPackets, 2 * 16u);  // Each PES of 2884 + 14 bytes takes 16 packets.
    const ByteBuffer clip = ReadWholeFile(film.folder.Path(L"film.clpi")).value();
    EXPECT_EQ(std::string(clip.begin(), clip.begin() + 8), "HDMV0100");
    EXPECT_EQ(clip.size(), 308u + 24 + 8 + 4 + 4);  // One key frame: one coarse and one fine entry.
}

TEST(TsWriter, AVideoPacketReleasesEveryWaitingAudioPacketDueBeforeIt) {
    BegunTsFile film;
    ASSERT_TRUE(film.writer);
    TsWriter& writer = *film.writer;
    const WideString& path = film.path;
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 1000}, true, ByteBuffer(1000, 1)}, TsWriter::VideoStream));
    // Queued out of time order: the later one first.
    ASSERT_TRUE(writer.WritePacket({20, 20, {1, 1000}, true, ByteBuffer(2884, 2)}, TsWriter::AudioStream));
    ASSERT_TRUE(writer.WritePacket({10, 10, {1, 1000}, true, ByteBuffer(2884, 2)}, TsWriter::AudioStream));
    ASSERT_TRUE(writer.WritePacket({15, 15, {1, 1000}, false, ByteBuffer(1000, 1)}, TsWriter::VideoStream));
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(path).value();
    size_t audioPackets = 0, audioBeforeSecondPicture = 0, pictures = 0;
    for (size_t at = 0; at < bytes.size(); at += 192) {
        const int pid = (bytes[at + 5] & 0x1F) << 8 | bytes[at + 6];
        // Bit 0x40 marks the packet that starts a PES, so a picture spread over several packets
        // counts once, and the audio count is taken at the second picture's first packet.
        if (pid == 0x1011 && (bytes[at + 5] & 0x40) != 0 && ++pictures == 2) audioBeforeSecondPicture = audioPackets;
        audioPackets += pid == 0x1100 ? 1 : 0;
    }
    EXPECT_EQ(pictures, 2u);
    EXPECT_EQ(audioBeforeSecondPicture, 16u);  // The 10 ms packet, though the 20 ms one was queued before it.
    EXPECT_EQ(audioPackets, 32u);
}

TEST(TsWriter, DescribesItsKeyFramesRateAndStartInTheClipInformation) {
    const struct {
        double frameRate;
        int keyFrames;
        int64_t startMs;
        uint8_t formatByte;
        // With several key frames the first gets no entry, so 3 give 2 fine entries and 2 give 1;
        // a lone key frame keeps its entry, and with none both tables are empty.
        uint32_t coarse, fine;
    } cases[] = {
        {30, 3, 0, 0x40, 1, 2},  // The first of several entries is dropped.
        {24000.0 / 1001, 1, 0, 0x61, 1, 1},
        {25, 0, 0, 0x43, 0, 0},
        {30000.0 / 1001, 2, 2000, 0x44, 1, 1},
    };
    for (const auto& test : cases) {
        BegunTsFile film(test.frameRate, false, test.startMs);
        ASSERT_TRUE(film.writer);
        TsWriter& writer = *film.writer;
        const WideString& path = film.path;
        for (int i = 0; i < 4; ++i) {
            const bool key = i < test.keyFrames;
            ASSERT_TRUE(
                writer.WritePacket({i * 3600, i * 3600, {1, 90000}, key, ByteBuffer(1000, 1)}, TsWriter::VideoStream));
        }
        ASSERT_TRUE(writer.Finish());
        const ByteBuffer clip = ReadWholeFile(film.folder.Path(L"film.clpi")).value();
        // A fine entry takes 4 bytes and a coarse one 8: with two fine and one coarse the marks
        // start at 332 + 16 = 348, and the file ends 4 bytes later.
        const uint32_t marks = 332 + 4 * (test.fine + 2 * test.coarse);
        EXPECT_EQ(ReadBe32(clip, 20), marks) << test.frameRate;
        ASSERT_EQ(clip.size(), marks + 4);
        EXPECT_EQ(ReadBe32(clip, 308), 20 + 8 * test.coarse + 4 * test.fine);  // The CPI's length.
        EXPECT_EQ(clip[264], test.formatByte);
        EXPECT_EQ(clip[265], 0x20);  // 4:3.
        // The presentation starts 600 s and the start time in, at 45 kHz.
        const uint32_t start = static_cast<uint32_t>((54'000'000 + test.startMs * 90) / 2);
        EXPECT_EQ(ReadBe32(clip, 238), start);
        // With a start time of 2000 ms, start is 27,090,000; the last picture lies 3 * 3600 / 2 =
        // 5400 later, and a further 22,500 is half a second at 45 kHz.
        EXPECT_EQ(ReadBe32(clip, 242), start + 3 * 3600 / 2 + 22500);
        const ByteBuffer stream = ReadWholeFile(path).value();
        // Multiplying in 64 bits keeps the 27 MHz value whole before its low 30 bits are taken:
        // 53,955,000 * 300 = 16,186,500,000 leaves 80,372,640.
        EXPECT_EQ(ReadBe32(stream, 0), (uint64_t(54'000'000 + test.startMs * 90 - 45000) * 300) & 0x3FFFFFFF);
    }
}

// Pictures whose decode time is their presentation time carry no DTS; the stream's clock must still move with them.
TEST(TsWriter, PicturesWithoutDecodeTimesKeepTheClockReferencesAndRecordingRateGoing) {
    BegunTsFile film;
    ASSERT_TRUE(film.writer);
    TsWriter& writer = *film.writer;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(writer.WritePacket({i, i, {1, 25}, i == 0, ByteBuffer(1000, 1)}, TsWriter::VideoStream));
    }
    // Read before Finish, which adds the null packets; the rounding below would turn 100 packets
    // into 128, for example.
    const int64_t written = writer.SourcePackets();
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(film.path).value();
    size_t references = 0;
    for (size_t at = 0; at < bytes.size(); at += 192)
        references += ((bytes[at + 5] & 0x1F) << 8 | bytes[at + 6]) == 0x1001;
    // 960 ms of pictures: a clock reference at the start and every 90 ms after it.
    EXPECT_EQ(references, 11u);
    const ByteBuffer clip = ReadWholeFile(film.folder.Path(L"film.clpi")).value();
    EXPECT_EQ(ReadBe32(clip, 56), uint32_t((written + 31) / 32 * 32));  // With the null packets that pad it.
    EXPECT_EQ(ReadBe32(clip, 52), ReadBe32(clip, 56) * 192);            // Bytes a second over the film's one second.
}

TEST(TsWriter, PadsToWholeAlignedUnitsWithNullPackets) {
    BegunTsFile film;
    ASSERT_TRUE(film.writer);
    TsWriter& writer = *film.writer;
    const WideString& path = film.path;
    // Three tables, a clock reference and a PES of 96 packets (14 bytes of header): 100 source packets.
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(96 * 184 - 14, 1)}, TsWriter::VideoStream));
    // The payload of 17,650 bytes and its header of 14 fill 96 packets to the last byte; one byte
    // more would take a 97th.
    EXPECT_EQ(writer.SourcePackets(), 100);
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(path).value();
    ASSERT_EQ(bytes.size(), 128u * 192);
    size_t nulls = 0;
    for (size_t at = 0; at < bytes.size(); at += 192) nulls += ((bytes[at + 5] & 0x1F) << 8 | bytes[at + 6]) == 0x1FFF;
    EXPECT_EQ(nulls, 28u);
}

TEST(TsWriter, AFailedWriteIsNeverSuccess) {
    TempFolder folder;
    const WideString path = folder.Write(L"full.m2ts", "");
    OutputFileStream file;
    file.Attach(ReadOnlyHandle(path));
    TsWriter writer(file, path, 25, true);
    // Begin succeeds even on a read-only handle, so the failure shows only later, and Finish must
    // report it although the packet's own result is ignored.
    ASSERT_TRUE(writer.Begin());
    (void)writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(1000, 1)}, TsWriter::VideoStream);
    EXPECT_FALSE(writer.Finish());
}

}  // namespace
}  // namespace vesk
