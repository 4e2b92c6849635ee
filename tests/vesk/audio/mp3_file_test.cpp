#include "vesk/audio/mp3_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "tests/fixtures/vesk/audio/codec_files.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/codecs/mp3_synthesis.h"
#include "vesk/audio/codecs/mp3_tables.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

// The full-accuracy test of decoders: an RMS difference below 2^-15 / sqrt(12) of full scale, and no sample off by
// more than 2^-14.
constexpr double MostRms = 8.8e-6;
constexpr double MostDifference = 6.1e-5;

Samples ReadReference(const CodecCase& file) {
    const ByteBuffer bytes = ReadCodecFile(file, L".f32");
    Samples samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

struct Accuracy {
    double rms = 0;
    double most = 0;
};

Accuracy Compare(std::span<const float> decoded, std::span<const float> reference) {
    Accuracy accuracy;
    const size_t count = std::min(decoded.size(), reference.size());
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double difference = static_cast<double>(decoded[i]) - reference[i];
        sum += difference * difference;
        accuracy.most = std::max(accuracy.most, std::abs(difference));
    }
    accuracy.rms = count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
    return accuracy;
}

/// Reads to the end, which without a header that counts the frames, or with tags between them, is an estimate until
/// the data runs out.
Samples ReadToTheEnd(const SoundStreamRef& stream) {
    Samples decoded;
    Samples block(stream->SampleCount(MaxBlockFrames));
    while (stream->GetPosition() < stream->GetLength()) {
        const int frames = std::min(MaxBlockFrames, stream->GetLength() - stream->GetPosition());
        stream->Read(block.data(), frames);
        decoded.insert(decoded.end(), block.begin(),
                       block.begin() + static_cast<ptrdiff_t>(stream->SampleCount(frames)));
    }
    // A length that shrank in the last read left silence behind it.
    decoded.resize(std::min(decoded.size(), stream->SampleCount(stream->GetLength())));
    return decoded;
}

TEST(Mp3File, DecodesEveryVersionRateAndModeToFullAccuracyAndLength) {
    const std::vector<CodecCase> cases = CodecCases("mp3");
    ASSERT_FALSE(cases.empty());
    for (const CodecCase& file : cases) {
        SCOPED_TRACE(file.name);
        const SoundStreamRef stream = OpenMp3File(CodecFile(file, L".mp3"));
        ASSERT_TRUE(stream->IsGood());
        const Samples reference = ReadReference(file);
        const Samples decoded = ReadToTheEnd(stream);
        // The reference decoder trims the same delay and padding, so the lengths agree to the sample. Without the
        // encoder's tag it keeps the filter bank's delay at the start, where ours has only silence at the end.
        EXPECT_EQ(stream->GetLength(), static_cast<int>(reference.size()) / stream->Channels());
        const auto skipped = static_cast<size_t>(file.number * stream->Channels());
        const Accuracy accuracy = Compare(decoded, std::span<const float>(reference).subspan(skipped));
        EXPECT_LT(accuracy.rms, MostRms);
        EXPECT_LT(accuracy.most, MostDifference);
        std::cout << file.name << ": RMS difference " << accuracy.rms << ", largest " << accuracy.most << '\n';
    }
}

// A processor without SSE2 runs the plain code, which must give exactly the samples of the vector code.
TEST(Mp3File, PlainAndVectorCodeGiveTheSameSamples) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> line(-3000, 3000);
    const mp3::GranuleBlocks kinds[] = {{mp3::LongBlock, false},
                                        {mp3::StartBlock, false},
                                        {mp3::ShortBlocks, false},
                                        {mp3::ShortBlocks, true},
                                        {mp3::StopBlock, false}};
    using Code = mp3::MathCode;
    struct Channel {
        std::array<float, mp3::Lines> overlap{};
        mp3::SynthesisVectors vectors{};
        int newest = 0;
        std::vector<int32_t> samples;
    };
    std::array<Channel, 2> channels;  // Plain, then vector.
    for (int granule = 0; granule < 40; ++granule) {
        std::array<float, mp3::Lines> xr;
        for (float& value : xr) value = line(random);
        // A few granules end early, so the upper subbands carry only the overlap; the last is loud enough to clip.
        const int nonZero = granule % 3 == 1 ? 100 : mp3::Lines;
        if (granule == 39) std::ranges::for_each(xr, [](float& value) { value *= 1e6F; });
        for (const Code code : {Code::Plain, Code::Vector}) {
            Channel& channel = channels[code == Code::Plain ? 0 : 1];
            std::array<float, mp3::Lines> lines = xr;
            mp3::SubbandSlots slots;
            mp3::TransformToSubbands(kinds[granule % 5], mp3::Bands[0], lines.data(), nonZero, channel.overlap.data(),
                                     slots, code);
            std::vector<int32_t> out(mp3::SlotsPerGranule * 32);
            mp3::Synthesise(slots, channel.vectors, channel.newest, out.data(), 1, code);
            channel.samples.insert(channel.samples.end(), out.begin(), out.end());
        }
        ASSERT_EQ(channels[0].overlap, channels[1].overlap) << granule;
    }
    EXPECT_EQ(channels[0].samples, channels[1].samples);
    EXPECT_NE(std::ranges::count(channels[1].samples, 0), std::ssize(channels[1].samples));
    EXPECT_EQ(mp3::ChosenMathCode(), CpuHasSse2() ? Code::Vector : Code::Plain);
}

TEST(Mp3File, SeeksToTheSameSamplesAsReadingThrough) {
    for (const char* name : {"vbr_48k", "cbr_8k_mono", "vbr_22k"}) {
        SCOPED_TRACE(name);
        const CodecCase file{name, 0};
        const SoundStreamRef stream = OpenMp3File(CodecFile(file, L".mp3"));
        const Samples whole = ReadWholeStream(stream);
        const int channels = stream->Channels();
        const int length = stream->GetLength();
        uint32_t state = 3;
        std::vector<int32_t> targets = {length - 50, length / 2, 0, 1, -20, length + 5, length - 1};
        for (int i = 0; i < 25; ++i) {
            state = state * 1'664'525 + 1'013'904'223;
            targets.push_back(static_cast<int32_t>(state % static_cast<uint32_t>(length)));
        }
        for (const int32_t target : targets) {
            stream->Seek(target);
            EXPECT_EQ(stream->GetPosition(), target);
            const Samples read = ReadFrames(stream, 200);
            Samples expected(read.size(), 0.0F);
            for (size_t i = 0; i < expected.size(); ++i) {
                const int64_t at = int64_t{target} * channels + static_cast<int64_t>(i);
                if (at >= 0 && at < static_cast<int64_t>(whole.size())) expected[i] = whole[static_cast<size_t>(at)];
            }
            EXPECT_EQ(read, expected) << "after a seek to " << target;
        }
    }
}

TEST(Mp3File, EveryCodeTableIsCompleteAndPrefixFree) {
    std::vector<std::span<const mp3::HuffmanCode>> tables;
    for (const mp3::PairTable& table : mp3::PairTables) {
        if (table.size != 0) tables.push_back(table.codes);
    }
    tables.insert(tables.end(), mp3::QuadTables.begin(), mp3::QuadTables.end());
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        // Complete: the code space is filled exactly, in units of the longest code.
        uint64_t filled = 0;
        for (const mp3::HuffmanCode& code : tables[t]) filled += uint64_t{1} << (24 - code.length);
        EXPECT_EQ(filled, uint64_t{1} << 24);
        for (const mp3::HuffmanCode& a : tables[t]) {
            for (const mp3::HuffmanCode& b : tables[t]) {
                if (&a == &b || a.length > b.length) continue;
                EXPECT_NE(b.code >> (b.length - a.length), a.code) << "a code begins another";
            }
        }
    }
}

TEST(Mp3File, SaysWhyAFileCannotBeUsed) {
    TempFolder folder;
    EXPECT_EQ(OpenMp3File(folder.Path(L"missing.mp3"))->Status(), StreamStatus::CannotRead);
    EXPECT_EQ(OpenMp3File(folder.Write(L"text.mp3", "no frames here"))->Status(), StreamStatus::BadFormat);
    // Layer II frames are not Layer III ones.
    ByteBuffer layer2 = ReadCodecFile({"cbr_44k_joint", 0}, L".mp3");
    for (size_t i = 0; i + 1 < layer2.size(); ++i) {
        if (layer2[i] == 0xFF && (layer2[i + 1] & 0xE6) == 0xE2) layer2[i + 1] ^= 0x06;
    }
    EXPECT_EQ(OpenMp3File(folder.Write(L"layer2.mp3", layer2))->Status(), StreamStatus::BadFormat);
}

ByteBuffer Noise(size_t count, uint32_t seed) {
    ByteBuffer bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 1'664'525 + 1'013'904'223;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

/// With `count` headers of an MPEG-2 mono stream at 22,050 Hz put before a frame from the middle on.
ByteBuffer WithForeignHeaders(ByteBuffer bytes, int count) {
    size_t at = bytes.size() / 2;
    while (!(bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0)) ++at;
    for (int i = 0; i < count; ++i) {
        const uint8_t header[] = {0xFF, 0xF3, 0x80, 0xC0};
        bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), std::begin(header), std::end(header));
    }
    return bytes;
}

TEST(Mp3File, DamagedFramesArePassedOverOrTheFileIsRefused) {
    // Refused files hold no Layer III frame header at all, or no frame of the first one's stream after it: noise in
    // which a header turns up is not followed by another of its kind.
    enum class Outcome { Intact, PassedOver, Dropped, Shortened, Refused, RefusedAsDamaged };
    struct Damage {
        const char* what;
        const char* file;
        ByteBuffer (*change)(ByteBuffer bytes);
        Outcome outcome;
    };
    const Damage cases[] = {
        {"nothing", "cbr_44k_joint", [](ByteBuffer b) { return b; }, Outcome::Intact},
        {"262,144 random bytes", "cbr_44k_joint", [](ByteBuffer) { return Noise(262'144, 99); },
         Outcome::RefusedAsDamaged},
        {"bytes of 0xFF", "cbr_44k_joint", [](ByteBuffer) { return ByteBuffer(100'000, 0xFF); }, Outcome::Refused},
        {"a single frame", "cbr_44k_joint",
         [](ByteBuffer) {
             ByteBuffer frame = {0xFF, 0xFB, 0x90, 0x00};  // 128 kbit/s at 44.1 kHz: 417 bytes
             frame.resize(417);
             return frame;
         },
         Outcome::RefusedAsDamaged},
        {"a wrong check word", "crc_44k",
         [](ByteBuffer b) {
             // The check word of a frame in the middle, right after its header.
             size_t at = b.size() / 2;
             while (!(b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0 && (b[at + 1] & 1) == 0)) ++at;
             b[at + 4] ^= 0x5A;
             return b;
         },
         Outcome::Intact},
        {"noise over a few frames", "cbr_44k_joint",
         [](ByteBuffer b) {
             const ByteBuffer stretch = Noise(1500, 7);
             std::copy(stretch.begin(), stretch.end(), b.begin() + static_cast<ptrdiff_t>(b.size() / 3));
             return b;
         },
         Outcome::Dropped},
        {"a tag of 70,000 bytes between frames", "cbr_44k_joint",
         [](ByteBuffer b) {
             // Before the first frame from the middle on.
             size_t at = b.size() / 2;
             while (!(b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0)) ++at;
             ByteBuffer tag = {'I', 'D', '3', 3, 0, 0, 0, 4, 0x22, 0x70};  // 70,000 bytes
             tag.resize(10 + 70'000, ' ');
             b.insert(b.begin() + static_cast<ptrdiff_t>(at), tag.begin(), tag.end());
             return b;
         },
         Outcome::Intact},
        {"70,000 bytes of padding before the first frame", "cbr_44k_joint",
         [](ByteBuffer b) {
             b.insert(b.begin(), 70'000, uint8_t{0});
             return b;
         },
         Outcome::Intact},
        // Headers of another version and rate are passed over up to nine times; the tenth ends the search.
        {"nine headers of another stream between frames", "cbr_44k_joint",
         [](ByteBuffer b) { return WithForeignHeaders(std::move(b), 9); }, Outcome::PassedOver},
        {"ten headers of another stream between frames", "cbr_44k_joint",
         [](ByteBuffer b) { return WithForeignHeaders(std::move(b), 10); }, Outcome::Shortened},
        {"the file cut short", "cbr_44k_joint",
         [](ByteBuffer b) {
             b.resize(b.size() * 3 / 5);
             return b;
         },
         Outcome::Shortened},
    };
    TempFolder folder;
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        const CodecCase file{damage.file, 0};
        const SoundStreamRef original = OpenMp3File(CodecFile(file, L".mp3"));
        const Samples sound = ReadWholeStream(original);
        bool isLayerThree = false;
        const SoundStreamRef stream =
            OpenMp3File(folder.Write(L"damaged.mp3", damage.change(ReadCodecFile(file, L".mp3"))), &isLayerThree);
        EXPECT_EQ(isLayerThree, damage.outcome != Outcome::Refused);
        if (damage.outcome == Outcome::Refused || damage.outcome == Outcome::RefusedAsDamaged) {
            EXPECT_EQ(stream->Status(), StreamStatus::BadFormat);
            continue;
        }
        ASSERT_TRUE(stream->IsGood());
        Samples decoded = ReadToTheEnd(stream);
        EXPECT_EQ(HasMetDamage(*stream), damage.outcome != Outcome::Intact);
        if (damage.outcome == Outcome::Shortened) {
            EXPECT_LT(decoded.size(), sound.size());
            decoded.resize(std::min(decoded.size(), sound.size()));
            // The end of what is there may differ: the frame after it would have finished its sound.
            const size_t sure = decoded.size() - std::min<size_t>(decoded.size(), 4 * 1152 * 2);
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + static_cast<ptrdiff_t>(sure), sound.begin()));
            continue;
        }
        if (damage.outcome == Outcome::Intact || damage.outcome == Outcome::PassedOver) {
            EXPECT_EQ(decoded, sound);
            continue;
        }
        // The damaged frames are gone, and what comes after them plays on unchanged, only sooner.
        EXPECT_LT(decoded.size(), sound.size());
        const size_t tail = sound.size() / 4;
        EXPECT_TRUE(std::equal(decoded.end() - static_cast<ptrdiff_t>(tail), decoded.end(),
                               sound.end() - static_cast<ptrdiff_t>(tail)));
    }
    // Another layer is not taken for this one.
    const ByteBuffer layer2 = ReadCodecFile({"layer2", 0}, L".mp2");
    bool isLayerThree = true;
    EXPECT_EQ(OpenMp3File(folder.Write(L"layer2.mp3", layer2), &isLayerThree)->Status(), StreamStatus::BadFormat);
    EXPECT_FALSE(isLayerThree);
}

/// Where the frame count of the encoder's header with the given mark stands in the file, or 0 without that header.
size_t FrameCountOffset(const ByteBuffer& file, std::string_view mark) {
    const auto found = std::search(file.begin(), file.end(), mark.begin(), mark.end());
    return found == file.end() ? 0 : static_cast<size_t>(found - file.begin()) + 8;
}

// A frame count that would mean fewer than 1,000 bytes a second is not believed: the length is estimated as for a
// file without one, and the encoder's delay and padding still come off. (The file is too short for a count that means
// more than 45,000 bytes a second: the bound's whole seconds round down to none.)
TEST(Mp3File, IgnoresAnImplausibleFrameCount) {
    TempFolder folder;
    const CodecCase file{"vbr_48k", 0};
    const ByteBuffer plain = ReadCodecFile(file, L".mp3");
    const size_t count = FrameCountOffset(plain, "Xing");
    ASSERT_NE(count, 0u);
    const SoundStreamRef original = OpenMp3File(CodecFile(file, L".mp3"));
    const Samples sound = ReadWholeStream(original);
    for (const uint32_t frames : {5'000u, 0x00FF'FFFFu}) {
        SCOPED_TRACE(frames);
        ByteBuffer bytes = plain;
        for (size_t i = 0; i < 4; ++i) bytes[count + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
        const SoundStreamRef stream = OpenMp3File(folder.Write(L"counted.mp3", bytes));
        ASSERT_TRUE(stream->IsGood());
        EXPECT_GT(stream->GetLength(), original->GetLength() / 2);
        EXPECT_LT(stream->GetLength(), original->GetLength() * 2);
        EXPECT_EQ(ReadToTheEnd(stream), sound);
        EXPECT_EQ(stream->GetLength(), original->GetLength());
    }
}

// The encoder's header of a constant-rate file counts its frames too; the count is not used, the length follows
// from the file's size and the frame length, and the encoder's delay and padding come off as with the other header.
TEST(Mp3File, TakesTheLengthOfAConstantRateFromTheFileSize) {
    TempFolder folder;
    const CodecCase file{"cbr_44k_joint", 0};
    const ByteBuffer plain = ReadCodecFile(file, L".mp3");
    const size_t count = FrameCountOffset(plain, "Info");
    ASSERT_NE(count, 0u);
    const SoundStreamRef original = OpenMp3File(CodecFile(file, L".mp3"));
    const Samples sound = ReadWholeStream(original);
    ByteBuffer bytes = plain;
    const uint32_t frames = (uint32_t{plain[count]} << 24 | uint32_t{plain[count + 1]} << 16 |
                             uint32_t{plain[count + 2]} << 8 | plain[count + 3]) /
                            2;
    for (size_t i = 0; i < 4; ++i) bytes[count + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    const SoundStreamRef stream = OpenMp3File(folder.Write(L"halved.mp3", bytes));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->GetLength(), original->GetLength());
    EXPECT_EQ(ReadWholeStream(stream), sound);
}

TEST(Mp3File, SkipsTagsBeforeAndAfterTheFrames) {
    TempFolder folder;
    const CodecCase file{"cbr_44k_joint", 0};
    const ByteBuffer plain = ReadCodecFile(file, L".mp3");
    ByteBuffer tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 't', 'a', 'g', '!'};
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    ByteBuffer trailer(128, ' ');
    trailer[0] = 'T';
    trailer[1] = 'A';
    trailer[2] = 'G';
    tagged.insert(tagged.end(), trailer.begin(), trailer.end());
    const SoundStreamRef original = OpenMp3File(CodecFile(file, L".mp3"));
    const SoundStreamRef stream = OpenMp3File(folder.Write(L"tagged.mp3", tagged));
    EXPECT_EQ(stream->GetLength(), original->GetLength());
    EXPECT_EQ(ReadWholeStream(stream), ReadWholeStream(original));
}

}  // namespace
}  // namespace vesk
