#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/headerless_audio.h"
#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

using namespace std::string_literals;

ByteString Big32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

ByteString Little(uint32_t value, int bytes) {
    ByteString text;
    for (int index = 0; index < bytes; ++index) text += static_cast<char>(value >> (8 * index));
    return text;
}

ByteString IffChunk(const ByteString& name, const ByteString& contents) {
    return name + Big32(static_cast<uint32_t>(contents.size())) + contents + ByteString(contents.size() % 2, '\0');
}

/// 8,000 Hz as an extended real.
const ByteString AiffRate8000 = "\x40\x0B\xFA\0\0\0\0\0\0\0"s;

/// Mono.
ByteString Aiff(const ByteString& form, int bits, const ByteString& compression, const ByteString& sound,
                const ByteString& rate = AiffRate8000, uint32_t frames = 4) {
    const ByteString common =
        "\0\1"s + Big32(frames) + static_cast<char>(0) + static_cast<char>(bits) + rate + compression;
    return IffChunk("FORM", form + IffChunk("COMM", common) + IffChunk("ANNO", "odd") + IffChunk("SSND", sound));
}

/// A header and its blocks, each already laid out.
ByteString Voc(const ByteString& blocks) {
    return "Creative Voice File\x1A\x1A\0\x0A\x01\x29\x11"s + blocks + "\0"s;
}

ByteString VocBlock(int type, const ByteString& body) {
    return static_cast<char>(type) + Little(static_cast<uint32_t>(body.size()), 3) + body;
}

/// Unsigned 8-bit sound at 10,000 Hz.
ByteString VocSound(const ByteString& samples) {
    return VocBlock(1, "\x9C\0"s + samples);
}

class AudioReaders : public testing::Test {
protected:
    WideString Write(std::wstring_view name, const ByteString& bytes) { return folder_.Write(name, bytes); }

    TempFolder folder_;
};

TEST_F(AudioReaders, AiffReadsFromTheSoundChunksOffsetToItsEnd) {
    // The offset skips two bytes, and the chunk ends before a pad byte that is not sound.
    const ByteString sound = Big32(2) + Big32(0) + "\x7F\x7F\x40\x00\xC0\x00"s;
    const SoundStreamRef stream = OpenAiffFile(Write(L"a.aiff", Aiff("AIFF", 16, "", sound)));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 8000);
    EXPECT_EQ(stream->GetLength(), 2);
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{16384 / 32767.0F, -16384 / 32767.0F, 0}));
}

TEST_F(AudioReaders, AiffRatesAndLittleEndianSamples) {
    const struct {
        ByteString rate;
        int expected;
    } rates[] = {
        {"\x40\x0E\xAC\x44\0\0\0\0\0\0"s, 44'100},
        {"\x40\x0D\xAC\x44\0\0\0\0\0\0"s, 22'050},
        {AiffRate8000, 8'000},
        // Half a hertz rounds up; less is dropped.
        {"\x40\x0E\xAC\x44\x80\0\0\0\0\0"s, 44'101},
        {"\x40\x0E\xAC\x44\x7F\xFF\xFF\xFF\0\0"s, 44'100},
    };
    const ByteString sound = Big32(0) + Big32(0) + "\x00\x40\x00\xC0"s;
    for (const auto& [rate, expected] : rates) {
        EXPECT_EQ(OpenAiffFile(Write(L"a.aiff", Aiff("AIFF", 16, "", sound, rate)))->SampleRate(), expected)
            << expected;
    }
    const SoundStreamRef sowt = OpenAiffFile(Write(L"b.aifc", Aiff("AIFC", 16, "sowt\0\0"s, sound)));
    EXPECT_EQ(ReadFrames(sowt, 2), (Samples{16384 / 32767.0F, -16384 / 32767.0F}));

    // A sound chunk too small for its prefix holds no sound, and is no fault.
    const SoundStreamRef empty = OpenAiffFile(Write(L"c.aiff", Aiff("AIFF", 16, "", "\0\0\0\0"s) + "more"));
    EXPECT_TRUE(empty->IsGood());
    EXPECT_EQ(empty->GetLength(), 0);
}

// Companded sound lasts the frames that the common chunk counts, within its chunk, whatever sample size it states.
TEST_F(AudioReaders, AifcCompandedSamplesLastTheirCountedFrames) {
    const ByteString sound = Big32(0) + Big32(0) + "\xFF\x7F\x80\x00"s;
    const SoundStreamRef stream = OpenAiffFile(Write(L"u.aifc", Aiff("AIFC", 8, "ulaw\0\0"s, sound)));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->GetLength(), 4);
    const Samples samples = ReadFrames(stream, 4);
    EXPECT_EQ(samples[0], 0);
    EXPECT_LT(samples[3], -0.9F);
    for (const auto& [bits, frames, length] : {std::tuple{16, 3U, 3}, {8, 2U, 2}, {16, 9U, 4}, {16, 0U, 0}}) {
        const SoundStreamRef counted =
            OpenAiffFile(Write(L"a.aifc", Aiff("AIFC", bits, "alaw\0\0"s, sound, AiffRate8000, frames)));
        EXPECT_EQ(counted->GetLength(), length) << frames;
    }
}

TEST_F(AudioReaders, SaysWhyAnAiffFileCannotBeRead) {
    const ByteString sound = Big32(0) + Big32(0) + "\0\0"s;
    const std::vector<std::pair<ByteString, StreamStatus>> cases = {
        {"", StreamStatus::BadFormat},
        {IffChunk("FORM", "AIFF"), StreamStatus::BadFormat},
        {Aiff("AIFF", 12, "", sound), StreamStatus::RefusedCompression},
        {Aiff("AIFC", 16, "ima4\0\0"s, sound), StreamStatus::RefusedCompression},
        // A compressed file whose common chunk ends before the compression type.
        {Aiff("AIFC", 16, "", sound), StreamStatus::RefusedCompression},
        {Aiff("AIFC", 16, "sowt\0\0"s, "short"), StreamStatus::BadFormat},
        // A compressed file's common chunk may hold up to 282 bytes, its type's name among them.
        {Aiff("AIFC", 16, "sowt"s + ByteString(260, '\0'), sound), StreamStatus::Good},
        {Aiff("AIFC", 16, "sowt"s + ByteString(261, '\0'), sound), StreamStatus::BadFormat},
        // The rate's exponent is read by its low byte, which may not pass 30: 1 Hz is out of reach.
        {Aiff("AIFF", 16, "", sound, "\x3F\xFF\x80\0\0\0\0\0\0\0"s), StreamStatus::BadFormat},
    };
    for (const auto& [bytes, status] : cases) {
        EXPECT_EQ(OpenAiffFile(Write(L"x.aiff", bytes))->Status(), status) << testing::PrintToString(bytes);
    }
    EXPECT_EQ(OpenAiffFile(folder_.Path(L"missing.aiff"))->Status(), StreamStatus::CannotRead);
}

TEST_F(AudioReaders, SunAudioSkipsItsAnnotationAndKnowsTheBlockFiles) {
    const ByteString ordinary =
        ".snd"s + Big32(32) + Big32(4) + Big32(3) + Big32(8000) + Big32(1) + "annotate" + "\x40\x00\xC0\x00"s;
    const SoundStreamRef stream = OpenSunAudioFile(Write(L"a.au", ordinary));
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{16384 / 32767.0F, -16384 / 32767.0F, 0}));

    const ByteString block = "dns."s + Little(44, 4) + Little(4, 4) + Little(3, 4) + Little(44'100, 4) + Little(1, 4) +
                             "AudacityBlockFile112" + "\x00\x40\x00\xC0"s;
    const SoundStreamRef blockStream = OpenSunAudioFile(Write(L"b.au", block));
    EXPECT_EQ(blockStream->SampleRate(), 44'100);
    EXPECT_EQ(ReadFrames(blockStream, 2), (Samples{16384 / 32767.0F, -16384 / 32767.0F}));

    const ByteString adpcm = ".snd"s + Big32(24) + Big32(0) + Big32(23) + Big32(8000) + Big32(1);
    EXPECT_EQ(OpenSunAudioFile(Write(L"c.au", adpcm))->Status(), StreamStatus::NoDecoder);
}

// Each encoding of the two variants reaches its own sample reader.
TEST_F(AudioReaders, SunAudioEncodingsOfBothVariants) {
    const struct {
        bool blockFile;
        uint32_t encoding;
        ByteString sample;
        float expected;
    } cases[] = {
        {false, 1, "\x00"s, -32'124.0F / 32'256},
        {false, 2, "\xC0"s, -64 / 127.0F},
        {false, 27, "\xD5"s, 8 / 32'256.0F},
        {true, 4, "\x00\x00\xC0"s, -0.5F * 2'147'483'648.0F / 2'147'483'647.0F},
        {true, 6, "\x00\x00\x40\x3F"s, 0.75F},
    };
    for (const auto& test : cases) {
        const auto size = static_cast<uint32_t>(test.sample.size());
        const ByteString file =
            test.blockFile
                ? "dns."s + Little(44, 4) + Little(size, 4) + Little(test.encoding, 4) + Little(8000, 4) +
                      Little(1, 4) + "AudacityBlockFile112" + test.sample
                : ".snd"s + Big32(24) + Big32(size) + Big32(test.encoding) + Big32(8000) + Big32(1) + test.sample;
        const SoundStreamRef stream = OpenSunAudioFile(Write(L"e.au", file));
        ASSERT_TRUE(stream->IsGood()) << test.encoding;
        EXPECT_EQ(stream->GetLength(), 1) << test.encoding;
        EXPECT_FLOAT_EQ(ReadFrames(stream, 1)[0], test.expected) << test.encoding;
    }
    // The block-file codes are not those of an ordinary file, nor the other way round.
    EXPECT_EQ(OpenSunAudioFile(Write(L"f.au", "dns."s + Little(44, 4) + Little(1, 4) + Little(1, 4) + Little(8000, 4) +
                                                  Little(1, 4) + "AudacityBlockFile112" + "\x00"s))
                  ->Status(),
              StreamStatus::NoDecoder);
    // An ordinary file knows only mu-law, A-law and 8- and 16-bit PCM: wider and floating samples are for the block
    // files alone.
    for (const uint32_t encoding : {4u, 5u, 6u, 7u}) {
        const ByteString file =
            ".snd"s + Big32(24) + Big32(8) + Big32(encoding) + Big32(8000) + Big32(1) + "\0\0\0\0\0\0\0\0"s;
        EXPECT_EQ(OpenSunAudioFile(Write(L"g.au", file))->Status(), StreamStatus::NoDecoder) << encoding;
    }
}

// Wide samples are scaled as every reader scales them, not cut to 16 bits; a file cut in its samples says so, and one
// cut before them holds no sound.
TEST_F(AudioReaders, SunAudioWideSamplesAndCuts) {
    const auto au = [](uint32_t encoding, uint32_t size, const ByteString& data) {
        return ".snd"s + Big32(24) + Big32(size) + Big32(encoding) + Big32(8000) + Big32(1) + data;
    };
    const ByteString wideBlock = "dns."s + Little(44, 4) + Little(9, 4) + Little(4, 4) + Little(8000, 4) +
                                 Little(1, 4) + "AudacityBlockFile112" + "\xFF\xFF\x7F\0\0\x80\x80\0\0"s;
    const SoundStreamRef wide = OpenSunAudioFile(Write(L"a.au", wideBlock));
    const Samples samples = ReadFrames(wide, 3);
    const Samples expected = {0.99999988F, -1, 32'768 / 2'147'483'647.0F};
    for (size_t index = 0; index < expected.size(); ++index) EXPECT_NEAR(samples[index], expected[index], 1e-7);
    EXPECT_FALSE(HasMetDamage(*wide));
    const SoundStreamRef cut = OpenSunAudioFile(Write(L"b.au", au(3, 400, "\x40\0\x40\0"s)));
    EXPECT_EQ(cut->GetLength(), 2);
    EXPECT_TRUE(HasMetDamage(*cut));
    EXPECT_EQ(OpenSunAudioFile(Write(L"c.au", au(3, 400, "")))->Status(), StreamStatus::BadFormat);
}

TEST_F(AudioReaders, VocCountsFramesAndRepeats) {
    // Stereo through an extended block; the middle block plays three times, then comes silence, after the end of
    // the repeat, whose block is empty.
    const ByteString extended = VocBlock(8, Little(65'536 - 12'800, 2) + "\0\1"s);
    const ByteString blocks = extended + VocSound("\x80\xFF\x01\x80"s) + VocBlock(6, Little(2, 2)) +
                              VocBlock(2, "\xFF\x01"s) + VocBlock(7, "") + VocBlock(3, Little(1, 2) + "\x9C"s);
    const SoundStreamRef stream = OpenVocFile(Write(L"a.voc", Voc(blocks)));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->SampleRate(), 10'000);
    EXPECT_EQ(stream->GetLength(), 2 + 3 + 2);
    const float high = 1;
    const float low = -127 / 127.0F;
    const Samples all = ReadFrames(stream, 8);
    EXPECT_EQ(all, (Samples{0, high, low, 0, high, low, high, low, high, low, 0, 0, 0, 0, 0, 0}));
    // A seek lands in the right play of the repeated block.
    stream->Seek(3);
    EXPECT_EQ(ReadFrames(stream, 2), (Samples{high, low, high, low}));
}

// The extended block speaks for the next sound block, also past a marker, a text and a silence; its own time constant
// would give 3,906 Hz.
TEST_F(AudioReaders, AVocExtendedBlockReachesPastMarkersTextAndSilence) {
    const ByteString extended = VocBlock(8, Little(65'536 - 12'800, 2) + "\0\1"s);
    const ByteString between =
        VocBlock(4, Little(7, 2)) + VocBlock(5, "Varnelo\0"s) + VocBlock(3, Little(1, 2) + "\x9C"s);
    const ByteString sound = VocBlock(1, "\0\0"s + "\xFF\x01\x01\xFF"s);
    const SoundStreamRef stream = OpenVocFile(Write(L"a.voc", Voc(extended + between + sound)));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 10'000);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->GetLength(), 2 + 2);
    const float high = 1;
    const float low = -127 / 127.0F;
    EXPECT_EQ(ReadFrames(stream, 4), (Samples{0, 0, 0, 0, high, low, low, high}));
}

// The newer sound block names its own rate, channels and codec, and its stream promises a wider range; an older file
// read after it keeps the plain one.
TEST_F(AudioReaders, VocNewSoundBlocksCarryTheirOwnFormat) {
    const ByteString header = Little(22'050, 4) + "\x10\x02"s + Little(4, 2) + "\0\0\0\0"s;
    const ByteString pcm = Little(16'384, 2) + Little(0x10000 - 16'384, 2) + Little(32'767, 2) + Little(0, 2);
    const SoundStreamRef newer = OpenVocFile(Write(L"new.voc", Voc(VocBlock(9, header + pcm))));
    ASSERT_TRUE(newer->IsGood());
    EXPECT_EQ(newer->SampleRate(), 22'050);
    EXPECT_EQ(newer->Channels(), 2);
    EXPECT_EQ(newer->Scale(), 524'272.0F);
    EXPECT_EQ(ReadFrames(newer, 3), (Samples{16'384 / 32'767.0F, -16'384 / 32'767.0F, 1, 0, 0, 0}));

    const SoundStreamRef older = OpenVocFile(Write(L"old.voc", Voc(VocSound("\x80"s))));
    EXPECT_EQ(older->Scale(), FullScale);
}

TEST_F(AudioReaders, VocRefusesWhatItCannotPlay) {
    const ByteString noChannels = VocBlock(9, Little(8000, 4) + "\x10\0"s + Little(4, 2) + "\0\0\0\0"s + "\0\0"s);
    ByteString many;
    for (int block = 0; block < 51; ++block) many += VocSound("\x80"s);
    const std::vector<std::pair<ByteString, StreamStatus>> cases = {
        {Voc(""), StreamStatus::BadFormat},
        {Voc(noChannels), StreamStatus::BadFormat},
        {Voc(many), StreamStatus::RangeOutsideSource},
        // A continuation needs a rate from a block before it.
        {Voc(VocBlock(2, "\x80"s)), StreamStatus::BadFormat},
        {Voc(VocBlock(3, Little(9, 2) + "\x9C"s) + VocBlock(2, "\x80"s)), StreamStatus::Good},
        {"Creative Voice Fi", StreamStatus::BadFormat},
        {"\0\0\0\0\0\0_VOC_File and more of the other family"s, StreamStatus::NoDecoder},
    };
    for (const auto& [bytes, status] : cases) EXPECT_EQ(OpenVocFile(Write(L"x.voc", bytes))->Status(), status);
}

// A repeat plays its count and once more, the largest count too, however long, up to what a position can hold.
TEST_F(AudioReaders, VocRepeatsPlayInFull) {
    const ByteString sound = VocSound(ByteString(40'000, '\x90'));
    const SoundStreamRef short_ =
        OpenVocFile(Write(L"a.voc", Voc(VocBlock(6, Little(0xFFFF, 2)) + VocSound("\x90\x90"s) + VocBlock(7, ""))));
    EXPECT_EQ(short_->GetLength(), 2 * 65'536);
    EXPECT_FALSE(HasMetDamage(*short_));
    short_->Seek(2 * 65'536 - 1);
    EXPECT_EQ(ReadFrames(short_, 2), (Samples{16 / 127.0F, 0}));

    // Over five hours at 10,000 Hz.
    const int32_t played = 0x1235 * 40'000;
    for (const auto& [repeat, length] :
         {std::pair{VocBlock(6, Little(0xFFFF, 2)) + sound + VocBlock(7, ""), EndlessLength},
          {VocBlock(6, Little(0xFFFE, 2)) + sound + VocBlock(7, ""), EndlessLength},
          {VocBlock(6, Little(0x1234, 2)) + sound, played}}) {
        const SoundStreamRef stream = OpenVocFile(Write(L"b.voc", Voc(repeat)));
        EXPECT_EQ(stream->GetLength(), length);
        stream->Seek(played - 2);
        const Samples end = ReadFrames(stream, 3);
        EXPECT_EQ(end[0], 16 / 127.0F);
        EXPECT_EQ(end[2], length == played ? 0 : 16 / 127.0F);
        // A repeat without its end was cut short.
        EXPECT_EQ(HasMetDamage(*stream), repeat.find(VocBlock(7, "")) == ByteString::npos);
    }
}

// A block far faster than the stream gives the sample at or before each of the stream's frames.
TEST_F(AudioReaders, AVocBlockFarFasterThanTheStreamTakesItsSamplesAtTheStreamsTimes) {
    const ByteString slow = VocBlock(1, "\0\0"s + "\x80"s);               // 3,906 Hz.
    const ByteString fastest = VocBlock(8, Little(0xFFFF, 2) + "\0\0"s);  // 256,000,000 Hz.
    ByteString samples(2'000'000, '\0');
    for (size_t at = 0; at < samples.size(); ++at) samples[at] = static_cast<char>(at * 7 % 251);
    const SoundStreamRef stream = OpenVocFile(Write(L"a.voc", Voc(slow + fastest + VocBlock(1, "\0\0"s + samples))));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 3'906);
    EXPECT_EQ(stream->GetLength(), 1 + 30);  // 2,000,000 samples last 30.5 frames.
    const Samples heard = ReadFrames(stream, 40);
    for (int frame = 1; frame < 31; ++frame) {
        const auto at = static_cast<int64_t>(frame - 1) * 256'000'000 / 3'906;
        ASSERT_EQ(heard[static_cast<size_t>(frame)],
                  (static_cast<uint8_t>(samples[static_cast<size_t>(at)]) - 128) / 127.0F)
            << frame;
    }
    EXPECT_EQ(heard[31], 0);
}

// The first block that names a rate, silence too, sets the stream's; every block keeps its own time in it.
TEST_F(AudioReaders, EachVocBlockKeepsItsOwnRate) {
    const ByteString silence = VocBlock(3, Little(999, 2) + "\0"s);    // 1,000 samples at 3,906 Hz.
    const ByteString slow = VocBlock(1, "\x38\0"s + "\x10\x20\x30"s);  // 5,000 Hz.
    const auto at = [](int value) { return static_cast<float>(value - 128) / 127.0F; };
    const SoundStreamRef stream =
        OpenVocFile(Write(L"a.voc", Voc(silence + slow + VocSound("\x40\x50\x60\x70\x80\x90"s))));
    EXPECT_EQ(stream->SampleRate(), 3'906);
    const int32_t fast = 3 * 3'906 / 5'000;
    EXPECT_EQ(stream->GetLength(), 1'000 + fast + 6 * 3'906 / 10'000);
    stream->Seek(1'000);
    EXPECT_EQ(ReadFrames(stream, 5), (Samples{at(0x10), at(0x20), at(0x40), at(0x60), 0}));

    const SoundStreamRef slower = OpenVocFile(Write(L"c.voc", Voc(VocSound("\x40\x50"s) + slow)));
    EXPECT_EQ(slower->SampleRate(), 10'000);
    EXPECT_EQ(ReadFrames(slower, 9),
              (Samples{at(0x40), at(0x50), at(0x10), at(0x10), at(0x20), at(0x20), at(0x30), at(0x30), 0}));

    // Without sound, the silence sets the rate.
    const SoundStreamRef quietOnly = OpenVocFile(Write(L"b.voc", Voc(silence)));
    ASSERT_TRUE(quietOnly->IsGood());
    EXPECT_EQ(quietOnly->SampleRate(), 3'906);
    EXPECT_EQ(ReadFrames(quietOnly, 1'001), Samples(1'001, 0.0F));
}

// The last block that names its channels sets the stream's; a block of other channels is spread or mixed into them.
TEST_F(AudioReaders, EachVocBlockKeepsItsOwnChannels) {
    const auto at = [](int value) { return static_cast<float>(value - 128) / 127.0F; };
    const ByteString stereo =
        VocBlock(9, Little(10'000, 4) + "\x08\x02"s + Little(0, 2) + "\0\0\0\0"s + "\x10\x30\x50\x70"s);
    const ByteString extendedStereo = VocBlock(8, Little(65'536 - 12'800, 2) + "\0\1"s);
    const ByteString mono = "\x40\x60"s;
    const SoundStreamRef widened = OpenVocFile(Write(L"a.voc", Voc(VocSound(mono) + VocBlock(2, "\x20"s) + stereo)));
    ASSERT_TRUE(widened->IsGood());
    EXPECT_EQ(widened->Channels(), 2);
    EXPECT_EQ(widened->GetLength(), 3 + 2);
    EXPECT_EQ(ReadFrames(widened, 6), (Samples{at(0x40), at(0x40), at(0x60), at(0x60), at(0x20), at(0x20), at(0x10),
                                               at(0x30), at(0x50), at(0x70), 0, 0}));

    // A stereo block read into the mono stream that a later block names is its two channels' mean.
    const ByteString monoNew = VocBlock(9, Little(10'000, 4) + "\x08\x01"s + Little(0, 2) + "\0\0\0\0"s + "\x90"s);
    const SoundStreamRef narrowed =
        OpenVocFile(Write(L"b.voc", Voc(extendedStereo + VocBlock(1, "\0\0"s + "\x10\x30"s) + monoNew)));
    ASSERT_TRUE(narrowed->IsGood());
    EXPECT_EQ(narrowed->Channels(), 1);
    EXPECT_EQ(narrowed->GetLength(), 2);
    EXPECT_EQ(ReadFrames(narrowed, 2), (Samples{(at(0x10) + at(0x30)) / 2, at(0x90)}));
}

// Sound data that the file does not hold is not played as silence.
TEST_F(AudioReaders, ACutVocEndsWhereItsDataDoes) {
    const ByteString whole = Voc(VocSound(ByteString(1'000, '\x90')));
    const SoundStreamRef stream = OpenVocFile(Write(L"a.voc", whole.substr(0, 26 + 6 + 300)));
    EXPECT_EQ(stream->GetLength(), 300);
    EXPECT_TRUE(HasMetDamage(*stream));
}

TEST_F(AudioReaders, VocAdpcmStartsFromItsReferenceByte) {
    // 4-bit codes: +1 then -1 at shift 0, then +5 which widens the shift for the next.
    const ByteString blocks = VocBlock(1, "\x9C\x01\x80\x19\x5D"s);
    const SoundStreamRef stream = OpenVocFile(Write(L"a.voc", Voc(blocks)));
    EXPECT_EQ(stream->GetLength(), 5);
    const auto at = [](int value) { return static_cast<float>(value - 128) / 127.0F; };
    const Samples expected = {at(128), at(129), at(128), at(133), at(133 - 5 * 2)};
    EXPECT_EQ(ReadFrames(stream, 5), expected);
    stream->Seek(3);
    EXPECT_EQ(ReadFrames(stream, 2), Samples(expected.begin() + 3, expected.end()));
}

// Each play of a repeated continuation goes on from where the run before it left off. A file of 20 kB repeating a byte
// 65,536 times decoded its whole run anew for every play, and took more than minutes to read through.
TEST_F(AudioReaders, VocRepeatsOfACodedContinuationPlayAlikeWithoutDecodingTheRunAgain) {
    ByteString codes;
    for (int byte = 0; byte < 20'000; ++byte) codes += static_cast<char>(0x19 + byte * 37 % 200);
    const ByteString sound = VocBlock(1, "\x9C\x01"s + codes);
    const SoundStreamRef once = OpenVocFile(Write(L"a.voc", Voc(sound + VocBlock(2, "\x3A"s))));
    const SoundStreamRef repeated = OpenVocFile(
        Write(L"b.voc", Voc(sound + VocBlock(6, Little(0xFFFF, 2)) + VocBlock(2, "\x3A"s) + VocBlock(7, ""))));
    constexpr int Run = 2 * 20'000 - 1;
    ASSERT_EQ(once->GetLength(), Run + 2);
    ASSERT_EQ(repeated->GetLength(), Run + 2 * 65'536);
    const Samples expected = ReadFrames(once, Run + 2);
    const Samples all = ReadFrames(repeated, repeated->GetLength());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin()));
    for (size_t play = Run; play < all.size(); play += 2) {
        ASSERT_EQ(Samples(all.begin() + static_cast<ptrdiff_t>(play), all.begin() + static_cast<ptrdiff_t>(play) + 2),
                  Samples(expected.end() - 2, expected.end()))
            << play;
    }
}

TEST_F(AudioReaders, VocWordAdpcmDecodesItsReferenceWordToo) {
    // The first word sets the previous value at step 0, and is then decoded as the first four samples.
    const ByteString header = Little(8000, 4) + "\x04\x01"s + Little(0x2000, 2) + "\0\0\0\0"s;
    const ByteString words = Little(0x0100, 2) + Little(0x8000, 2);
    const SoundStreamRef stream = OpenVocFile(Write(L"w.voc", Voc(VocBlock(9, header + words))));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->GetLength(), 8);
    Samples expected;
    for (const int value : {254, 443, 502, 561, 493, 552, 610, 668}) expected.push_back(value / 32'767.0F);
    EXPECT_EQ(ReadFrames(stream, 8), expected);
    stream->Seek(5);
    EXPECT_EQ(ReadFrames(stream, 2), Samples(expected.begin() + 5, expected.begin() + 7));
    // A seek before the start is one to the start.
    stream->Seek(-3);
    EXPECT_EQ(stream->GetPosition(), 0);
    EXPECT_EQ(ReadFrames(stream, 1), Samples{expected[0]});
}

TEST_F(AudioReaders, GsmFramesAreWholeAndASeekStartsAfresh) {
    ByteString frames;
    for (int frame = 0; frame < 10; ++frame) {
        for (int byte = 0; byte < 33; ++byte) frames += static_cast<char>(0xD0 + frame * 7 + byte * 13);
    }
    EXPECT_EQ(OpenGsmFile(Write(L"b.gsm", frames + "1234567"))->GetLength(), 1600);
    const SoundStreamRef stream = OpenGsmFile(Write(L"a.gsm", frames));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 8000);
    // Reading in pieces that cross frames gives what one read gives.
    Samples pieces;
    for (int piece = 0; piece < 16; ++piece) {
        const Samples part = ReadFrames(stream, 100);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    stream->Seek(0);
    EXPECT_EQ(ReadFrames(stream, 1600), pieces);
    // From a seek, a frame is decoded as the first of a file would be.
    stream->Seek(800);
    const Samples sought = ReadFrames(stream, 160);
    const SoundStreamRef alone = OpenGsmFile(Write(L"c.gsm", frames.substr(5 * 33)));
    EXPECT_EQ(ReadFrames(alone, 160), sought);
    // So does a seek to where reading left off.
    stream->Seek(0);
    ReadFrames(stream, 800);
    stream->Seek(800);
    EXPECT_EQ(ReadFrames(stream, 160), sought);
}

// A lag below 40 or above 120 is no lag: the sub-frame takes the last one that was, from the frame before too.
TEST_F(AudioReaders, GsmKeepsTheLastValidLag) {
    ByteString frame;
    for (int byte = 0; byte < 33; ++byte) frame += static_cast<char>(0x35 + byte * 29);
    // Each sub-frame's 7-bit lag sits at the top of every seventh byte from the sixth.
    const auto withLags = [&](std::array<int, 4> lags) {
        ByteString bytes = frame;
        for (size_t sub = 0; sub < lags.size(); ++sub) {
            char& byte = bytes[5 + 7 * sub];
            byte = static_cast<char>(lags[sub] << 1 | (byte & 1));
        }
        return bytes;
    };
    const ByteString first = withLags({50, 60, 70, 80});
    const auto decoded = [&](std::array<int, 4> lags) {
        return ReadFrames(OpenGsmFile(Write(L"a.gsm", first + withLags(lags))), 320);
    };
    const Samples expected = decoded({80, 90, 90, 120});
    EXPECT_EQ(decoded({20, 90, 0, 120}), expected);
    EXPECT_EQ(decoded({39, 90, 127, 120}), expected);
    EXPECT_NE(decoded({81, 90, 90, 120}), expected);
    EXPECT_NE(decoded({80, 90, 91, 120}), expected);
}

// A pulse is scaled by its block's amplitude, which is first cut to whole units: small blocks come out a little
// softer than the format's reference makes them.
TEST_F(AudioReaders, GsmPulsesScaleByTheirBlocksWholeAmplitude) {
    // The first sample of a file is its first pulse, as the filters hold nothing yet. Fields: signature, the eight
    // ratios, then the first sub-frame's lag, gain, grid, amplitude and first pulse.
    const auto firstFrame = [](int amplitude, int pulse) {
        const std::pair<int, int> fields[] = {{4, 0xD}, {6, 32}, {6, 32}, {5, 20}, {5, 11}, {4, 8},         {4, 8},
                                              {3, 4},   {3, 4},  {7, 40}, {2, 0},  {2, 0},  {6, amplitude}, {3, pulse}};
        ByteString bytes(33, '\0');
        int at = 0;
        for (const auto& [width, value] : fields) {
            for (int bit = width; bit-- > 0; ++at) {
                if (value >> bit & 1) bytes[static_cast<size_t>(at / 8)] |= static_cast<char>(0x80 >> at % 8);
            }
        }
        return bytes;
    };
    const struct {
        int amplitude;
        int pulse;
        int sample;
    } cases[] = {{0, 7, 27}, {3, 0, -111}, {8, 7, 251}, {20, 0, -727}, {63, 7, 28'671}};
    for (const auto& c : cases) {
        const SoundStreamRef stream = OpenGsmFile(Write(L"a.gsm", firstFrame(c.amplitude, c.pulse)));
        EXPECT_EQ(ReadFrames(stream, 1), Samples{c.sample / 16'384.0F}) << c.amplitude;
    }
}

TEST_F(AudioReaders, VoxSeeksGiveTheSamplesOfReadingThrough) {
    ByteString bytes;
    for (int byte = 0; byte < 40'000; ++byte) bytes += static_cast<char>(byte * 37 + byte / 91);
    const SoundStreamRef stream = OpenVoxFile(Write(L"a.vox", bytes), 8000);
    EXPECT_EQ(stream->GetLength(), 80'000);
    const Samples through = ReadFrames(stream, 80'000);
    for (const int32_t target : {3, 70'001, 40'000, 1, 65'536}) {
        stream->Seek(target);
        EXPECT_EQ(ReadFrames(stream, 7), Samples(through.begin() + target, through.begin() + target + 7)) << target;
    }
    // An odd read holds a nibble back for the next.
    stream->Seek(0);
    Samples pieces = ReadFrames(stream, 3);
    const Samples rest = ReadFrames(stream, 3);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(pieces, Samples(through.begin(), through.begin() + 6));

    // The length follows a file that is still being written.
    const WideString growing = Write(L"b.vox", bytes.substr(0, 10));
    const SoundStreamRef recording = OpenVoxFile(growing, 8000);
    EXPECT_EQ(recording->GetLength(), 20);
    const UniqueKernelHandle file(CreateFileW(growing.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data() + 10, 5, &written, nullptr) && written == 5);
    EXPECT_EQ(recording->GetLength(), 30);
    EXPECT_EQ(ReadFrames(recording, 30), Samples(through.begin(), through.begin() + 30));
}

TEST_F(AudioReaders, HeaderlessFilesFollowTheirSettings) {
    const WideString path = Write(L"a.raw", "\x00\x40\x00\xC0\x00\x40\x00\xC0\xFF\xD5"s);
    const auto open = [&](HeaderlessCodec codec, int channels, int rate = 8000) {
        AudioFormatSettings settings;
        settings.codec = static_cast<int32_t>(codec);
        settings.channels = static_cast<uint8_t>(channels);
        settings.sampleRate = rate;
        return OpenHeaderlessAudio(path, settings);
    };
    const SoundStreamRef stereo = open(HeaderlessCodec::Pcm16Little, 2);
    EXPECT_EQ(stereo->GetLength(), 2);
    stereo->Seek(-1);
    EXPECT_EQ(ReadFrames(stereo, 4),
              (Samples{0, 0, 16384 / 32767.0F, -16384 / 32767.0F, 16384 / 32767.0F, -16384 / 32767.0F, 0, 0}));
    const Samples law = ReadFrames(open(HeaderlessCodec::MuLaw, 1), 10);
    EXPECT_EQ(law[8], 0);
    EXPECT_EQ(ReadFrames(open(HeaderlessCodec::ALaw, 1), 10)[9], 8 / 32'256.0F);
    EXPECT_EQ(open(HeaderlessCodec::Pcm16Big, 1, 0)->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(open(static_cast<HeaderlessCodec>(9), 1), GetSilentStream());
    AudioFormatSettings settings;
    EXPECT_EQ(OpenHeaderlessAudio(folder_.Path(L"none.raw"), settings)->Status(), StreamStatus::CannotRead);

    for (const auto& [codec, item] : {std::pair{0, 1}, {1, 2}, {3, 2}, {5, 3}, {7, 4}, {8, 2}, {-1, 2}}) {
        EXPECT_EQ(RawCodecSizeItem(codec), item) << codec;
    }
}

}  // namespace
}  // namespace vesk
