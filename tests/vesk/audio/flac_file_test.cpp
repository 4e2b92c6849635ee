#include "vesk/audio/flac_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fixtures/vesk/audio/codec_files.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/codecs/flac_frame.h"

namespace vesk {
namespace {

/// What the decoder must deliver: the encoder's input, at full scale.
struct Expected {
    int channels = 0;
    Samples samples;

    int Frames() const { return static_cast<int>(samples.size()) / channels; }
    Samples Range(int first, int frames) const {
        Samples range(static_cast<size_t>(frames * channels), 0.0F);
        for (int i = 0; i < frames * channels; ++i) {
            const int at = first * channels + i;
            if (at >= 0 && at < static_cast<int>(samples.size()))
                range[static_cast<size_t>(i)] = samples[static_cast<size_t>(at)];
        }
        return range;
    }
};

Expected ReadExpected(const CodecCase& file, int channels) {
    const ByteBuffer bytes = ReadCodecFile(file, L".pcm");
    std::vector<int32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    const double scale = file.number <= 16 ? 1.0 / static_cast<double>((int64_t{1} << (file.number - 1)) - 1)
                                           : static_cast<double>(int64_t{1} << (32 - file.number)) / 2'147'483'647.0;
    Expected expected{channels, {}};
    for (const int32_t value : values) expected.samples.push_back(static_cast<float>(value * scale));
    return expected;
}

Samples ReadAt(const SoundStreamRef& stream, int32_t frame, int frames) {
    stream->Seek(frame);
    EXPECT_EQ(stream->GetPosition(), frame);
    return ReadFrames(stream, frames);
}

TEST(FlacFile, DecodesEveryWidthLayoutAndBlockingExactly) {
    const std::vector<CodecCase> cases = CodecCases("flac");
    ASSERT_FALSE(cases.empty());
    for (const CodecCase& file : cases) {
        SCOPED_TRACE(file.name);
        const SoundStreamRef stream = OpenFlacFile(CodecFile(file, L".flac"));
        ASSERT_TRUE(stream->IsGood());
        const Expected expected = ReadExpected(file, stream->Channels());
        EXPECT_EQ(stream->GetLength(), expected.Frames());
        const Samples decoded = ReadWholeStream(stream);
        ASSERT_EQ(decoded.size(), expected.samples.size());
        size_t wrong = 0;
        while (wrong < decoded.size() && decoded[wrong] == expected.samples[wrong]) ++wrong;
        EXPECT_EQ(wrong, decoded.size()) << "first difference at sample " << wrong;
        // Past the end come zeros, and the position still moves on.
        EXPECT_EQ(ReadFrames(stream, 2), Samples(static_cast<size_t>(2 * stream->Channels()), 0.0F));
        EXPECT_EQ(stream->GetPosition(), expected.Frames() + 2);
    }
}

TEST(FlacFile, SeeksToAnyFrameInAnyOrder) {
    for (const char* name : {"stereo16_best", "surround24_best", "fine_partitions", "unknown_total", "small_blocks"}) {
        SCOPED_TRACE(name);
        const CodecCase file{name, name == std::string("surround24_best") ? 24 : 16};
        const SoundStreamRef stream = OpenFlacFile(CodecFile(file, L".flac"));
        const Expected expected = ReadExpected(file, stream->Channels());
        const int frames = expected.Frames();
        // Near the end first, so that later seeks go back through frames already indexed and forward past them.
        uint32_t state = 7;
        std::vector<int32_t> targets = {frames - 100, frames / 2, 0, frames - 1, 1, -50, frames + 10, frames / 3};
        for (int i = 0; i < 40; ++i) {
            state = state * 1'664'525 + 1'013'904'223;
            targets.push_back(static_cast<int32_t>(state % static_cast<uint32_t>(frames)));
        }
        for (const int32_t target : targets) {
            EXPECT_EQ(ReadAt(stream, target, 300), expected.Range(target, 300)) << "after a seek to " << target;
        }
    }
}

TEST(FlacFile, DamagedFramesAreDroppedAndTheTotalHolds) {
    enum class Outcome { Intact, Dropped, SilentEnd, Shortened, Endless, Silent };
    struct Damage {
        const char* what;
        void (*change)(ByteBuffer& bytes);
        Outcome outcome;
    };
    // STREAMINFO begins at byte 8: the channels sit in bits 1-3 of byte 20, the total in the low nibble of byte 21
    // and bytes 22-25.
    const Damage cases[] = {
        {"nothing", [](ByteBuffer&) {}, Outcome::Intact},
        {"a byte in a middle frame", [](ByteBuffer& b) { b[b.size() / 2] ^= 0x5A; }, Outcome::Dropped},
        {"a byte in the last frame", [](ByteBuffer& b) { b[b.size() - 10] ^= 0x5A; }, Outcome::Dropped},
        {"the file cut short", [](ByteBuffer& b) { b.resize(b.size() * 3 / 5); }, Outcome::SilentEnd},
        {"a byte in the last frame of a file without a total",
         [](ByteBuffer& b) {
             b[21] &= 0xF0;
             std::fill(b.begin() + 22, b.begin() + 26, uint8_t{0});
             b[b.size() - 10] ^= 0x5A;
         },
         Outcome::Shortened},
        {"a total of 2^36 - 1",
         [](ByteBuffer& b) {
             b[21] |= 0x0F;
             std::fill(b.begin() + 22, b.begin() + 26, uint8_t{0xFF});
         },
         Outcome::Endless},
        // No frame decodes: the stream opens, and is silence of the header's length.
        {"eight channels in the header", [](ByteBuffer& b) { b[20] |= 0x0E; }, Outcome::Silent},
        {"no frames after the header", [](ByteBuffer& b) { b.resize(44); }, Outcome::Silent},
    };
    const CodecCase file{"stereo16_fast", 16};
    const ByteBuffer good = ReadCodecFile(file, L".flac");
    const Expected expected = ReadExpected(file, 2);
    const auto& sound = expected.samples;
    // The encoder's blocks are 1,152 frames at this level.
    const size_t block = 1152 * 2;
    TempFolder folder;
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        ByteBuffer bytes = good;
        damage.change(bytes);
        bool isFlac = false;
        const SoundStreamRef stream = OpenFlacFile(folder.Write(L"damaged.flac", bytes), &isFlac);
        // So the open ends with the reader's word on it, and nothing else makes noise of the file.
        EXPECT_TRUE(isFlac);
        ASSERT_TRUE(stream->IsGood());
        if (damage.outcome == Outcome::Endless) {
            // The header's total holds, cut to what a position can count.
            EXPECT_EQ(stream->GetLength(), EndlessLength);
            EXPECT_EQ(ReadFrames(stream, 3000), expected.Range(0, 3000));
            continue;
        }
        const Samples decoded = ReadWholeStream(stream);
        const auto zero = [](float sample) { return sample == 0; };
        if (damage.outcome == Outcome::Silent) {
            EXPECT_EQ(decoded.size(), sound.size() / 2 * stream->Channels());
            EXPECT_TRUE(std::ranges::all_of(decoded, zero));
            continue;
        }
        EXPECT_EQ(HasMetDamage(*stream), damage.outcome != Outcome::Intact);
        if (damage.outcome == Outcome::Shortened) {
            // Without a total in the header only what the frames hold.
            EXPECT_LT(decoded.size(), sound.size());
            EXPECT_EQ(decoded.size() % block, 0u);
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), sound.begin()));
            continue;
        }
        ASSERT_EQ(decoded.size(), sound.size());
        const auto differs = std::ranges::mismatch(decoded, sound);
        const auto first = static_cast<size_t>(differs.in1 - decoded.begin()) / block * block;
        if (damage.outcome == Outcome::Intact) {
            EXPECT_EQ(differs.in1, decoded.end());
        } else if (damage.outcome == Outcome::Dropped) {
            // The frame is gone: what follows it comes a frame sooner, and the header's total ends in silence.
            const size_t lost = std::min(block, sound.size() - first);
            EXPECT_TRUE(std::equal(decoded.begin() + static_cast<ptrdiff_t>(first),
                                   decoded.end() - static_cast<ptrdiff_t>(lost),
                                   sound.begin() + static_cast<ptrdiff_t>(first + lost)));
            EXPECT_TRUE(std::all_of(decoded.end() - static_cast<ptrdiff_t>(lost), decoded.end(), zero));
        } else {
            // The header's total holds: what the frames no longer hold plays as silence up to it.
            EXPECT_GE(first, sound.size() / 2);
            EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<ptrdiff_t>(first), decoded.end(), zero));
        }
    }
}

TEST(FlacFile, SaysWhyAFileCannotBeUsed) {
    TempFolder folder;
    const ByteBuffer good = ReadCodecFile({"mono16", 16}, L".flac");
    auto open = [&](ByteBuffer bytes) { return OpenFlacFile(folder.Write(L"case.flac", bytes)); };

    EXPECT_EQ(OpenFlacFile(folder.Path(L"missing.flac"))->Status(), StreamStatus::CannotRead);
    bool isFlac = true;
    EXPECT_EQ(OpenFlacFile(folder.Write(L"riff.flac", ByteBuffer{'R', 'I', 'F', 'F', 0, 0, 0, 0}), &isFlac)->Status(),
              StreamStatus::BadFormat);
    EXPECT_FALSE(isFlac);
    ByteBuffer notInfo = good;
    notInfo[4] = 0x04;
    EXPECT_EQ(open(notInfo)->Status(), StreamStatus::BadFormat);

    // The rate sits in the top 20 bits after the frame sizes.
    ByteBuffer noRate = good;
    noRate[18] = noRate[19] = 0;
    noRate[20] &= 0x0F;
    const SoundStreamRef rateless = open(noRate);
    EXPECT_EQ(rateless->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(rateless->SampleRate(), DefaultSampleRate);
}

TEST(FlacFile, OpensAfterTagsBeforeItsMark) {
    TempFolder folder;
    const CodecCase file{"mono16", 16};
    ByteBuffer tagged = ReadCodecFile(file, L".flac");
    // Two tags, the second with a size of 2 x 128 + 3 bytes coded seven bits a byte.
    ByteBuffer second = {'I', 'D', '3', 4, 0, 0, 0, 0, 2, 3};
    second.resize(10 + 259, 'x');
    tagged.insert(tagged.begin(), second.begin(), second.end());
    const ByteBuffer first = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 'a', 'b'};
    tagged.insert(tagged.begin(), first.begin(), first.end());
    const SoundStreamRef stream = OpenFlacFile(folder.Write(L"tagged.flac", tagged));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(ReadWholeStream(stream), ReadExpected(file, 1).samples);
}

TEST(FlacFile, DistrustsASecondStreamDescription) {
    TempFolder folder;
    const ByteBuffer good = ReadCodecFile({"mono16", 16}, L".flac");
    const int32_t length = OpenFlacFile(folder.Write(L"good.flac", good))->GetLength();
    ASSERT_GT(length, 0);

    // A copy of the stream description as the next metadata block: the stream still plays, marked as badly formed.
    constexpr size_t InfoEnd = 8 + 34;
    ByteBuffer twice(good.begin(), good.begin() + InfoEnd);
    twice.push_back(static_cast<uint8_t>(good[4] & 0x80));
    twice.insert(twice.end(), good.begin() + 5, good.begin() + InfoEnd);
    twice[4] &= 0x7F;
    twice.insert(twice.end(), good.begin() + InfoEnd, good.end());
    const SoundStreamRef doubled = OpenFlacFile(folder.Write(L"twice.flac", twice));
    EXPECT_EQ(doubled->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(doubled->GetLength(), length);
}

/// Bits most significant first, as frames store them.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (filled_ % 8 == 0) bytes_.push_back(0);
            if ((value >> bit) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (filled_ % 8));
            ++filled_;
        }
    }
    void Align() { filled_ = bytes_.size() * 8; }
    ByteBuffer& Bytes() { return bytes_; }

private:
    ByteBuffer bytes_;
    size_t filled_ = 0;
};

uint32_t FrameCrc(ByteSpan bytes, int width, uint32_t polynomial) {
    const uint32_t top = 1u << (width - 1), mask = (top << 1) - 1;
    uint32_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc ^= uint32_t{byte} << (width - 8);
        for (int bit = 0; bit < 8; ++bit) crc = ((crc & top) ? (crc << 1) ^ polynomial : crc << 1) & mask;
    }
    return crc;
}

/// How the second channel of the hand-made frame is coded.
enum class SecondChannel { VerbatimWithWastedBits, LpcWithHighShift };

struct HandMadeFrame {
    uint32_t widthCode = 4;
    uint32_t firstNumberByte = 0;
    SecondChannel second = SecondChannel::VerbatimWithWastedBits;
};

constexpr int HandMadeBlock = 16;
constexpr int HandMadeConstant = -1234;

/// One 16-frame block of two 16-bit channels: the first a negative constant, the second 100 x i - 700.
ByteBuffer MakeHandMadeFlac(const HandMadeFrame& options) {
    constexpr int Block = HandMadeBlock, WastedBits = 2;
    BitWriter file;
    for (const char c : std::string_view("fLaC")) file.Put(static_cast<uint8_t>(c), 8);
    // The stream description, the last metadata block: 16-frame blocks, 44,100 Hz, two channels of 16 bits.
    file.Put(0x80, 8);
    file.Put(34, 24);
    file.Put(Block, 16);
    file.Put(Block, 16);
    file.Put(0, 24);
    file.Put(0, 24);
    file.Put(44'100, 20);
    file.Put(2 - 1, 3);
    file.Put(16 - 1, 5);
    file.Put(0, 4);
    file.Put(Block, 32);
    for (int i = 0; i < 4; ++i) file.Put(0, 32);

    BitWriter frame;
    frame.Put(0xFFF8, 16);  // Sync code, fixed blocks.
    frame.Put(6, 4);        // Block size in an 8-bit field after the number.
    frame.Put(0, 4);        // The stream's rate.
    frame.Put(1, 4);        // Two independent channels.
    frame.Put(options.widthCode, 3);
    frame.Put(0, 1);
    frame.Put(options.firstNumberByte, 8);
    // A first byte of the UTF-8 kind announces as many continuation bytes as it has leading ones after the first.
    for (uint32_t mask = 0x40; options.firstNumberByte >= 0xC0 && (options.firstNumberByte & mask) != 0; mask >>= 1) {
        frame.Put(0x80, 8);
    }
    frame.Put(Block - 1, 8);
    frame.Put(FrameCrc(frame.Bytes(), 8, 0x07), 8);
    frame.Put(0x00, 8);  // Constant, no wasted bits.
    frame.Put(static_cast<uint16_t>(HandMadeConstant), 16);
    if (options.second == SecondChannel::VerbatimWithWastedBits) {
        frame.Put(0x03, 8);  // Verbatim, with wasted bits: their count less one as zeros, then a one.
        frame.Put(1, WastedBits);
        // 100 x i - 700 is a multiple of 4, so all of it survives the two wasted bits.
        for (int i = 0; i < Block; ++i)
            frame.Put(static_cast<uint32_t>((i * 100 - 700) >> WastedBits) & 0x3FFF, 16 - WastedBits);
    } else {
        // LPC of order 1 with a zero coefficient, so the residuals are the samples whatever the shift: 20 is taken
        // as it stands, five unsigned bits.
        frame.Put(0x40, 8);
        frame.Put(static_cast<uint16_t>(-700), 16);
        frame.Put(3, 4);  // Coefficients of 4 bits.
        frame.Put(20, 5);
        frame.Put(0, 4);
        frame.Put(0, 2);   // Rice coding with 4-bit parameters,
        frame.Put(0, 4);   // one partition,
        frame.Put(15, 4);  // escaped to plain 16-bit values.
        frame.Put(16, 5);
        for (int i = 1; i < Block; ++i) frame.Put(static_cast<uint16_t>(i * 100 - 700), 16);
    }
    frame.Align();
    frame.Put(FrameCrc(frame.Bytes(), 16, 0x8005), 16);
    ByteBuffer bytes = std::move(file.Bytes());
    bytes.insert(bytes.end(), frame.Bytes().begin(), frame.Bytes().end());
    return bytes;
}

TEST(FlacFile, DecodesHandMadeSubframesAndRefusesWhatTheHeaderCannotSay) {
    struct Case {
        const char* what;
        HandMadeFrame frame;
        bool decodes;
    };
    const Case cases[] = {
        {"a negative constant and verbatim samples with wasted bits", {}, true},
        {"an LPC subframe whose shift has its top bit set", {.second = SecondChannel::LpcWithHighShift}, true},
        {"sample-size code 7, which takes the stream's width", {.widthCode = 7}, true},
        {"sample-size code 3, which takes the stream's width", {.widthCode = 3}, true},
        {"a frame number in six bytes", {.firstNumberByte = 0xFC}, true},
        {"a frame number that begins with 0xFE", {.firstNumberByte = 0xFE}, false},
        {"a frame number that begins with 0xFF", {.firstNumberByte = 0xFF}, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundStreamRef stream = OpenFlacFile(folder.Write(L"subframes.flac", MakeHandMadeFlac(c.frame)));
        ASSERT_TRUE(stream->IsGood());
        ASSERT_EQ(stream->GetLength(), HandMadeBlock);
        const Samples decoded = ReadFrames(stream, HandMadeBlock);
        if (!c.decodes) {
            // The one frame is dropped: the header's length plays as silence.
            EXPECT_TRUE(std::ranges::all_of(decoded, [](float sample) { return sample == 0; }));
            continue;
        }
        for (int i = 0; i < HandMadeBlock; ++i) {
            EXPECT_EQ(decoded[2 * i], static_cast<float>(HandMadeConstant / 32'767.0)) << i;
            EXPECT_EQ(decoded[2 * i + 1], static_cast<float>((i * 100 - 700) / 32'767.0)) << i;
        }
    }
}

/// A stream description of two 16-bit channels at 44,100 Hz in blocks of 4,096 frames; a total of 0 is none.
ByteBuffer MakeStreamHead(uint32_t total) {
    BitWriter file;
    for (const char c : std::string_view("fLaC")) file.Put(static_cast<uint8_t>(c), 8);
    file.Put(0x80, 8);
    file.Put(34, 24);
    file.Put(4096, 16);
    file.Put(4096, 16);
    file.Put(0, 24);
    file.Put(0, 24);
    file.Put(44'100, 20);
    file.Put(2 - 1, 3);
    file.Put(16 - 1, 5);
    file.Put(0, 4);
    file.Put(total, 32);
    for (int i = 0; i < 4; ++i) file.Put(0, 32);
    return std::move(file.Bytes());
}

/// A frame header of two independent 16-bit channels with its block size in 16 bits, the CRC-8 right.
ByteBuffer MakeFrameHeader(uint32_t number, int blockSize) {
    BitWriter frame;
    frame.Put(0xFFF8, 16);
    frame.Put(7, 4);
    frame.Put(0, 4);
    frame.Put(1, 4);
    frame.Put(4, 3);
    frame.Put(0, 1);
    frame.Put(number, 8);
    frame.Put(static_cast<uint32_t>(blockSize - 1), 16);
    frame.Put(FrameCrc(frame.Bytes(), 8, 0x07), 8);
    return std::move(frame.Bytes());
}

/// Valid frames of verbatim noise, `frames` of them.
ByteBuffer MakeVerbatimFlac(int frames) {
    ByteBuffer bytes = MakeStreamHead(static_cast<uint32_t>(frames * 4096));
    uint32_t state = 1;
    for (int f = 0; f < frames; ++f) {
        BitWriter frame;
        for (const uint8_t byte : MakeFrameHeader(static_cast<uint32_t>(f), 4096)) frame.Put(byte, 8);
        for (int c = 0; c < 2; ++c) {
            frame.Put(0x02, 8);
            for (int i = 0; i < 4096; ++i) {
                state = state * 1'664'525 + 1'013'904'223;
                frame.Put(state >> 16, 16);
            }
        }
        frame.Align();
        frame.Put(FrameCrc(frame.Bytes(), 16, 0x8005), 16);
        bytes.insert(bytes.end(), frame.Bytes().begin(), frame.Bytes().end());
    }
    return bytes;
}

enum class FalseFrames { SyncCodes, HeadersOfLongBlocks };

/// A stream description followed by `size` bytes of what looks like frame starts and is none.
ByteBuffer MakeFalseFramesFlac(FalseFrames kind, size_t size, uint32_t total) {
    ByteBuffer bytes = MakeStreamHead(total);
    ByteBuffer unit = {0xFF, 0xF8};
    if (kind == FalseFrames::HeadersOfLongBlocks) {
        // Each header is true and announces a verbatim block of 65,535 frames, which the next header breaks into.
        unit = MakeFrameHeader(0, 65'535);
        unit.push_back(0x02);
    }
    while (bytes.size() < size) bytes.insert(bytes.end(), unit.begin(), unit.end());
    return bytes;
}

TEST(FlacFile, FalseFrameStartsCostABoundedNumberOfDecodes) {
    struct Case {
        const char* what;
        ByteBuffer bytes;
        int32_t length;
        uint64_t mostDecodes;
        bool sounds = false;
    };
    constexpr size_t Size = 1024 * 1024;
    const Case cases[] = {
        {"sound frames, for comparison", MakeVerbatimFlac(64), 64 * 4096, 2 * 64 + 2, true},
        {"sync codes without a total", MakeFalseFramesFlac(FalseFrames::SyncCodes, Size, 0), 0, 0},
        {"headers of long blocks without a total", MakeFalseFramesFlac(FalseFrames::HeadersOfLongBlocks, Size, 0), 0,
         200},
        {"headers of long blocks with a total", MakeFalseFramesFlac(FalseFrames::HeadersOfLongBlocks, Size, 100'000),
         100'000, 200},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = FlacSubframeDecodes();
        const SoundStreamRef stream = OpenFlacFile(folder.Write(L"false.flac", c.bytes));
        ASSERT_TRUE(stream->IsGood());
        EXPECT_EQ(stream->GetLength(), c.length);
        const Samples decoded = ReadWholeStream(stream);
        ASSERT_EQ(decoded.size(), static_cast<size_t>(c.length) * 2);
        // Without a true frame the header's length plays as silence.
        EXPECT_EQ(std::ranges::any_of(decoded, [](float sample) { return sample != 0; }), c.sounds);
        EXPECT_LE(FlacSubframeDecodes() - before, c.mostDecodes);
    }
}

}  // namespace
}  // namespace vesk
