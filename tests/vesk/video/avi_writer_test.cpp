/*
 * Writes AVI files through AviWriter and inspects the finished bytes, either as a flat list of
 * chunks or at fixed offsets in the headers. The order of calls is the same throughout: add the
 * streams, Begin, write packets, Finish. The index returned when a stream is added is the one
 * passed to WritePacket, and it also appears in the chunk ids, as in "00dc" for the pictures and
 * "01wb" for the sound. Finish closes the file, and the destructor does the same work for a writer
 * that has begun, so the bytes are read back after one or the other.
 */
#include "vesk/video/avi_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/video/container_reading.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

BITMAPINFOHEADER H264Header() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 640;
    header.biHeight = 360;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0x34363248;  // "H264"
    return header;
}

// The chunks of a RIFF list, by id and size, in order; lists are entered.
std::vector<std::pair<std::string, uint32_t>> Chunks(ByteSpan bytes) {
    std::vector<std::pair<std::string, uint32_t>> chunks;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        const uint32_t size = ReadLe32(bytes, at + 4);
        chunks.emplace_back(id, size);
        // A list's 12 bytes are its id, size and form type, so stepping over just those lands on
        // its first inner chunk. Other chunks are skipped whole with the pad byte that evens an
        // odd size: 101 bytes advance by 8 + 101 + 1 = 110. Form types such as "movi" therefore do
        // not show up as chunks.
        at += id == "RIFF" || id == "LIST" ? 12 : 8 + size + size % 2;
    }
    return chunks;
}

size_t CountOf(const std::vector<std::pair<std::string, uint32_t>>& chunks, std::string_view id) {
    return std::count_if(chunks.begin(), chunks.end(), [&](const auto& chunk) { return chunk.first == id; });
}

TEST(AviWriter, FillsFrameGapsAndKeepsASmallFilePlain) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"gaps.avi")));
    AviWriter writer(file);
    ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
    writer.SetVideoStart(2);
    ASSERT_TRUE(writer.Begin());
    // Pictures 2 and 3 are left out. The writer has to fill them in, because an AVI picture's time
    // follows from its position: three packets become five "00dc" chunks.
    for (const int frame : {0, 1, 4}) {
        ASSERT_TRUE(writer.WritePacket({frame, frame, {1, 25}, frame == 0, ByteBuffer(101, 9)}, 0));
    }
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer bytes = ReadWholeFile(folder.Path(L"gaps.avi")).value();
    const auto chunks = Chunks(bytes);
    EXPECT_EQ(CountOf(chunks, "00dc"), 5u);
    EXPECT_EQ(CountOf(chunks, "RIFF"), 1u);
    EXPECT_EQ(CountOf(chunks, "idx1"), 1u);
    // In a file this small the index chunks are present but named "JUNK", so readers pass over
    // them and use the legacy "idx1".
    EXPECT_EQ(CountOf(chunks, "indx"), 0u);
    EXPECT_EQ(CountOf(chunks, "JUNK"), 2u);  // The super index and the one standard index.
    // The header area, then the stream's start and length in its header.
    EXPECT_EQ(std::string(bytes.begin() + 16256 - 4, bytes.begin() + 16256), "movi");
    // The stream list starts at 88: 12 bytes of RIFF header, 12 of the header list and 64 of the
    // main header chunk. Past its own 12 bytes and the 8 of the stream header chunk, the start is
    // at offset 28 and the length at 32.
    EXPECT_EQ(ReadLe32(bytes, 88 + 12 + 8 + 28), 2u);
    // The length counts the filled-in pictures too, but not the start of 2.
    EXPECT_EQ(ReadLe32(bytes, 88 + 12 + 8 + 32), 5u);

    // A film without pictures still lists its (empty) standard index, hidden as filler like any other.
    OutputFileStream emptyFile;
    ASSERT_TRUE(emptyFile.Create(folder.Path(L"empty.avi")));
    AviWriter empty(emptyFile);
    ASSERT_EQ(empty.AddVideoStream(H264Header(), 25), 0);
    ASSERT_TRUE(empty.Begin());
    ASSERT_TRUE(empty.Finish());
    const auto emptyChunks = Chunks(ReadWholeFile(folder.Path(L"empty.avi")).value());
    EXPECT_EQ(CountOf(emptyChunks, "00dc"), 0u);
    EXPECT_EQ(CountOf(emptyChunks, "JUNK"), 2u);
    EXPECT_EQ(CountOf(emptyChunks, "idx1"), 1u);
}

TEST(AviWriter, KeepsWhatFollowsTheHeaderOfAFormatAndFinishesOnce) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"config.avi")));
    AviWriter writer(file);
    const ByteBuffer config = {0x00, 0x00, 0x01, 0xB0, 0x05};
    ASSERT_EQ(writer.AddVideoStream(H264Header(), 25, config), 0);
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(10, 9)}, 0));
    ASSERT_TRUE(writer.Finish());
    EXPECT_TRUE(writer.Finish()) << "the file is closed: nothing is left to do";
    EXPECT_FALSE(writer.WritePacket({1, 1, {1, 25}, false, ByteBuffer(10, 9)}, 0)) << "a packet after the end";
    const ByteBuffer bytes = ReadWholeFile(folder.Path(L"config.avi")).value();
    // The header area grows by the five bytes, and the stream's format is the header with them.
    const size_t movi = 16256 + config.size();
    EXPECT_EQ(std::string(bytes.begin() + movi - 4, bytes.begin() + movi), "movi");
    // The format chunk follows the stream header chunk, which takes 8 + 56 = 64 bytes.
    const size_t strf = 88 + 12 + 64;
    EXPECT_EQ(std::string(bytes.begin() + strf, bytes.begin() + strf + 4), "strf");
    EXPECT_EQ(ReadLe32(bytes, strf + 4), 45u);
    // The BITMAPINFOHEADER alone is 40 bytes. Its biSize has to grow with the chunk to 45, since
    // it tells a reader that the five configuration bytes belong to the format.
    EXPECT_EQ(ReadLe32(bytes, strf + 8), 45u) << "biSize";
    EXPECT_EQ(ByteBuffer(bytes.begin() + strf + 48, bytes.begin() + strf + 53), config);
    EXPECT_EQ(std::string(bytes.begin() + strf + 53, bytes.begin() + strf + 57), "JUNK");
}

TEST(AviWriter, CutsMp3IntoBlocksAndWritesTheLastPartOfOne) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"mp3.avi")));
    AviWriter writer(file);
    ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
    ASSERT_EQ(writer.AddAudioStream(Mp3WaveFormat(44100, 2, 128)), 1);
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(50, 1)}, 0));
    // The packet sizes deliberately miss the block size of 417. The 900 bytes make two whole
    // blocks and a rest of 66, which must still be written by the time Finish returns.
    for (const size_t size : {400, 400, 100}) {
        ASSERT_TRUE(writer.WritePacket({NoTime, NoTime, {1, 44100}, true, ByteBuffer(size, 2)}, 1));
    }
    ASSERT_TRUE(writer.Finish());
    std::vector<uint32_t> audio;
    for (const auto& [id, size] : Chunks(ReadWholeFile(folder.Path(L"mp3.avi")).value())) {
        if (id == "01wb") {
            audio.push_back(size);
        }
    }
    EXPECT_EQ(audio, (std::vector<uint32_t>{417, 417, 66}));
}

// A field of the stream header whose type is `type` ("vids" or "auds"), counted in bytes from the type.
uint32_t StreamHeaderField(ByteSpan bytes, std::string_view type, size_t offset) {
    // The stream header's data begins with its type, so offsets from the match are those of the
    // header structure: 32 is the length and 36 the suggested buffer size. The first match is
    // taken, and a missing type gives 0.
    const auto at = std::search(bytes.begin(), bytes.end(), type.begin(), type.end());
    return at == bytes.end() ? 0 : ReadLe32(bytes, size_t(at - bytes.begin()) + offset);
}

TEST(AviWriter, SuggestsAReadBufferOfTheLargestChunkAndCountsTheSound) {
    // 8-bit mono sound, one byte a sample, is written as it comes; MP3 in blocks of 417 bytes, whose buffer is set
    // by the block however its pad byte falls.
    const ByteBuffer pcm = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    // The buffer is the largest chunk with its 8-byte header: 417 + 8 = 425 for MP3 and 101 + 8 =
    // 109 for PCM. The length is in bytes, not blocks or packets: 400 + 400 + 100 = 900, and 100 +
    // 101 = 201.
    const struct {
        ByteBuffer format;
        std::vector<size_t> packets;
        uint32_t buffer;
        uint32_t length;
    } cases[] = {
        {Mp3WaveFormat(44100, 2, 128), {400, 400, 100}, 425, 900},
        {pcm, {100, 101}, 109, 201},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        OutputFileStream file;
        ASSERT_TRUE(file.Create(folder.Path(L"sound.avi")));
        AviWriter writer(file);
        ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
        ASSERT_EQ(writer.AddAudioStream(c.format), 1);
        ASSERT_TRUE(writer.Begin());
        ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(101, 1)}, 0));
        for (const size_t size : c.packets) {
            ASSERT_TRUE(writer.WritePacket({NoTime, NoTime, {1, 44100}, true, ByteBuffer(size, 2)}, 1));
        }
        ASSERT_TRUE(writer.Finish());
        const ByteBuffer bytes = ReadWholeFile(folder.Path(L"sound.avi")).value();
        // Unlike the sound's, the picture's buffer includes the pad byte: 8 + 101 + 1 = 110.
        EXPECT_EQ(StreamHeaderField(bytes, "vids", 36), 110u) << "a picture of 101 bytes and its pad byte";
        EXPECT_EQ(StreamHeaderField(bytes, "auds", 36), c.buffer) << c.buffer;
        EXPECT_EQ(StreamHeaderField(bytes, "auds", 32), c.length) << c.buffer;
    }
}

TEST(AviWriter, FinishesTheFileWhenDestroyedUnfinished) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"left.avi")));
    {
        AviWriter writer(file);
        ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
        ASSERT_TRUE(writer.Begin());
        ASSERT_TRUE(writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(10, 9)}, 0));
    }
    // The writer only refers to the stream, so the stream outlives it and can show that the
    // destructor closed it.
    EXPECT_FALSE(file.IsOpen());
    const ByteBuffer bytes = ReadWholeFile(folder.Path(L"left.avi")).value();
    // The RIFF size leaves out its own id and size field, hence the 8. A match shows that the size
    // was filled in at the end.
    EXPECT_EQ(ReadLe32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(CountOf(Chunks(bytes), "idx1"), 1u);
    EXPECT_EQ(StreamHeaderField(bytes, "vids", 32), 1u);

    // One that never began writes nothing and leaves the file to its owner.
    OutputFileStream other;
    ASSERT_TRUE(other.Create(folder.Path(L"unbegun.avi")));
    {
        AviWriter writer(other);
        ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
        // Without Begin there is nothing to finish, so this is a failure, unlike a second Finish
        // after a successful one.
        EXPECT_FALSE(writer.Finish());
    }
    EXPECT_TRUE(other.IsOpen());
    EXPECT_TRUE(other.Close());
    EXPECT_EQ(ReadWholeFile(folder.Path(L"unbegun.avi")).value().size(), 0u);
}

TEST(AviWriter, DescribesMp3ByItsRateAndBlockSize) {
    // An MP3 frame here holds 144 * bit rate / sample rate bytes, rounded down: 144 * 128000 /
    // 44100 gives 417, and 144 * 320000 / 48000 gives exactly 960.
    for (const auto& [rate, channels, kbps, blockSize] : {std::tuple{44100, 2, 128, 417}, {48000, 1, 320, 960}}) {
        const ByteBuffer format = Mp3WaveFormat(rate, channels, kbps);
        // 18 bytes of WAVEFORMATEX and the 12 extra bytes that MP3 adds.
        ASSERT_EQ(format.size(), 30u);
        const auto le16 = [&](size_t at) { return int(format[at] | format[at + 1] << 8); };
        EXPECT_EQ(le16(0), 0x55);
        EXPECT_EQ(le16(2), channels);
        EXPECT_EQ(ReadLe32(format, 4), uint32_t(rate));
        // Bytes per second: 1000 / 8 = 125 for each kilobit, so 128 kbps gives 16,000.
        EXPECT_EQ(ReadLe32(format, 8), uint32_t(kbps * 125));
        EXPECT_EQ(le16(16), 12);  // The extra bytes: layer, flags, block size, frames per block, delay.
        EXPECT_EQ(le16(18), 1);
        EXPECT_EQ(ReadLe32(format, 20), 4u);
        EXPECT_EQ(le16(24), blockSize);
        EXPECT_EQ(le16(26), 1);
        EXPECT_EQ(le16(28), 0) << "the pictures start later instead";
    }
}

TEST(AviWriter, MovesToFurtherSegmentsPastTheLimits) {
    TempFolder folder;
    OutputFileStream file;
    ASSERT_TRUE(file.Create(folder.Path(L"big.avi")));
    // The limits are lowered so that half a megabyte is enough to pass them.
    AviWriter writer(file, {.legacyIndexEnd = 100'000, .segmentSize = 150'000, .standardIndexEntries = 20});
    ASSERT_EQ(writer.AddVideoStream(H264Header(), 30), 0);
    ASSERT_TRUE(writer.Begin());
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(writer.WritePacket({frame, frame, {1, 30}, frame % 10 == 0, ByteBuffer(5000, 3)}, 0));
    }
    ASSERT_TRUE(writer.Finish());
    const auto chunks = Chunks(ReadWholeFile(folder.Path(L"big.avi")).value());
    EXPECT_EQ(CountOf(chunks, "AVIX"), 0u);  // A form type, not a chunk: counted below.
    // The pictures take 100 * 5,008 = 500,800 bytes. A first segment of about 100,000 and two of
    // 150,000 cannot hold them, so a fourth is needed.
    EXPECT_EQ(CountOf(chunks, "RIFF"), 4u);
    EXPECT_EQ(CountOf(chunks, "indx"), 1u);
    // 100 pictures at 20 entries an index make five. Past the limits the indexes keep their real
    // names, because "idx1" exists once and cannot cover the later segments.
    EXPECT_EQ(CountOf(chunks, "ix00"), 5u);
    EXPECT_EQ(CountOf(chunks, "idx1"), 1u);
}

TEST(AviWriter, AFailedWriteIsNeverSuccess) {
    TempFolder folder;
    const WideString path = folder.Write(L"full.avi", "");
    OutputFileStream file;
    // The file exists but its handle permits no writing, so the writer's output fails. The results
    // of Begin and WritePacket are ignored because the failure may show at any step; Finish must
    // report it in the end.
    file.Attach(ReadOnlyHandle(path));
    AviWriter writer(file);
    ASSERT_EQ(writer.AddVideoStream(H264Header(), 25), 0);
    (void)writer.Begin();
    (void)writer.WritePacket({0, 0, {1, 25}, true, ByteBuffer(10, 1)}, 0);
    EXPECT_FALSE(writer.Finish());
}

}  // namespace
}  // namespace vesk
