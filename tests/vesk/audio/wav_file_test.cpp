#include "vesk/audio/wav_file.h"

#include <gtest/gtest.h>

#include <tuple>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/gain.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/sound_file.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/tone.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"

namespace vesk {
namespace {

using namespace std::string_literals;

ByteString Little32(size_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

ByteString Chunk(const ByteString& name, const ByteString& contents) {
    return name + Little32(contents.size()) + contents + ByteString(contents.size() % 2, '\0');
}

ByteString WavOf(const WaveFormat& format, const ByteString& data) {
    return Chunk("RIFF", "WAVE" + Chunk("fmt ", ByteString(AsText(format.Serialize()))) + Chunk("LIST", "odd") +
                             Chunk("data", data));
}

class WavFile : public testing::Test {
protected:
    SoundStreamRef Open(const ByteString& bytes) { return OpenWavFile(folder_.Write(L"in.wav", bytes)); }

    TempFolder folder_;
    const WideString path_ = folder_.Path(L"out.wav");
    RecordingTask task_;
};

// The stored export format: a block of 1,028 bytes, the record and then room for its extra bytes. Whatever follows
// the block is not read.
TEST_F(WavFile, AStoredExportFormatIsTakenOnlyWhenItDescribesSound) {
    const auto stored = [](WaveFormat format) {
        ByteString record(AsText(format.Serialize()));
        record.resize(1028, '\0');
        return record + "\x07\0\x09\0"s;
    };
    WaveFormat wide = WaveFormat::Pcm(48'000, 2, 24);
    WaveFormat noTag = wide;
    noTag.tag = WaveTag::Unknown;
    WaveFormat noRate = wide;
    noRate.sampleRate = 0;
    WaveFormat noChannels = wide;
    noChannels.channels = 0;
    WaveFormat manyChannels = wide;
    manyChannels.channels = 256;
    // Extra bytes that claim more room than the block has end with the block.
    WaveFormat crowded = WaveFormat::Pcm(22'050, 1, 8);
    crowded.extra.assign(1010, 0x11);
    ByteString overclaiming = stored(crowded);
    overclaiming[16] = '\xF6';  // 1,014 extra bytes.
    const struct {
        ByteString bytes;
        std::optional<WaveFormat> read;
    } cases[] = {
        {stored(wide), wide},
        {stored(noTag), std::nullopt},
        {stored(noRate), std::nullopt},
        {stored(noChannels), std::nullopt},
        {stored(manyChannels), manyChannels},
        {overclaiming, crowded},
        {"", std::nullopt},
    };
    const WaveFormat standard = WaveFormat::Pcm(44'100, 2, 16);
    for (const auto& [bytes, read] : cases) {
        WaveFormat record = standard;
        EXPECT_EQ(LoadWaveFormatFile(record, folder_.Write(L"WavCodec.wff", bytes)), WaveFormatFileResult::Read);
        EXPECT_EQ(record, read.value_or(standard)) << bytes.size();
    }
    // Another extension or no file at all leaves the record alone, and says which.
    WaveFormat record = standard;
    EXPECT_EQ(LoadWaveFormatFile(record, folder_.Write(L"WavCodec.bin", stored(wide))),
              WaveFormatFileResult::OtherExtension);
    EXPECT_EQ(LoadWaveFormatFile(record, folder_.Path(L"Elders.wff")), WaveFormatFileResult::Missing);
    EXPECT_EQ(record, standard);

    // The export codec that the user chose lies in the user's data folder, and replaces the record only when it
    // describes sound.
    const WideString chosen = JoinPath(CreateUserDataFolder(), L"WavCodec.wff");
    const ScopeExit forget([&] { std::ignore = DeleteFileRetrying(chosen); });
    std::ignore = DeleteFileRetrying(chosen);
    LoadWavExportCodec(record);
    EXPECT_EQ(record, standard);
    ASSERT_TRUE(WriteWholeFile(chosen, AsBytes(stored(noRate))));
    LoadWavExportCodec(record);
    EXPECT_EQ(record, standard);
    // The export looks at the low byte of the channel count: 256 channels are refused, 257 taken.
    ASSERT_TRUE(WriteWholeFile(chosen, AsBytes(stored(manyChannels))));
    LoadWavExportCodec(record);
    EXPECT_EQ(record, standard);
    WaveFormat oddChannels = wide;
    oddChannels.channels = 257;
    ASSERT_TRUE(WriteWholeFile(chosen, AsBytes(stored(oddChannels))));
    LoadWavExportCodec(record);
    EXPECT_EQ(record, oddChannels);
    record = standard;
    ASSERT_TRUE(WriteWholeFile(chosen, AsBytes(stored(wide))));
    LoadWavExportCodec(record);
    EXPECT_EQ(record, wide);
    // A short file is read over the record: the fields it lacks keep their values.
    record = standard;
    ASSERT_TRUE(WriteWholeFile(chosen, AsBytes("\x01\0\x01\0"s)));
    LoadWavExportCodec(record);
    WaveFormat mono = standard;
    mono.channels = 1;
    EXPECT_EQ(record, mono);
}

TEST(WavExportCodec, ThePcmFormTakesWholeBytesPerSampleAndNoExtraBytes) {
    const struct {
        int bits, rate, channels;
        uint16_t blockAlign;
        uint32_t bytesPerSecond;
    } cases[] = {
        {8, 8000, 1, 1, 8000},       {12, 8000, 1, 2, 16'000},       {16, 44'100, 2, 4, 176'400},
        {24, 48'000, 2, 8, 384'000}, {32, 96'000, 6, 24, 2'304'000}, {20, 22'050, 8, 32, 705'600},
    };
    for (const auto& [bits, rate, channels, blockAlign, bytesPerSecond] : cases) {
        WaveFormat record = BuildPcm16WaveFormat(8000, 3);  // Whatever was there is replaced whole.
        BuildPcmWaveFormat(record, bits, rate, channels);
        const WaveFormat expected{
            WaveTag::Pcm, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), bytesPerSecond,
            blockAlign,   static_cast<uint16_t>(bits)};
        EXPECT_EQ(record, expected) << bits << " bits, " << channels << " channels";
        EXPECT_EQ(record.Serialize().size(), 18u);
    }
}

TEST_F(WavFile, WritesTheHeaderAndThePadByte) {
    const SoundWriterRef writer = CreateWavWriter(8, path_, 1, 8000);
    writer->Write(Samples{0, 1, -1, 1, 1}.data(), 5);
    writer->Truncate(3);
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(
        folder_.Read(L"out.wav"),
        "RIFF\x29\0\0\0WAVEfmt \x12\0\0\0\1\0\1\0\x40\x1F\0\0\x40\x1F\0\0\1\0\x08\0\0\0data\3\0\0\0\x80\xFF\1\0"s);
}

TEST_F(WavFile, CanBeReadWhileItGrows) {
    // While writing, the header says the size is unknown: a rendering says so in both sizes.
    for (const auto& [unknown, riffSize, dataSize] : {std::tuple(UnknownWavSize::WholeForm, 0xFFFFFFFF, 0xFFFFFFD9),
                                                      std::tuple(UnknownWavSize::BothSizes, 0xFFFFFFFF, 0xFFFFFFFF)}) {
        const SoundWriterRef growing = CreateWavWriter(16, path_, 2, 8000, unknown);
        growing->Write(Samples{1, -1}.data(), 1);
        const SoundFile file = SoundFile::OpenForReading(path_);
        EXPECT_EQ(file.ReadWordAt(4), riffSize);
        EXPECT_EQ(file.ReadWordAt(42), dataSize);
        EXPECT_EQ(OpenWavFile(path_)->GetLength(), 1);
    }
    const SoundWriterRef writer = CreateWavWriter(16, path_, 2, 8000);
    const SoundStreamRef stream = OpenWavFile(path_);
    writer->Write(Samples{1, -1}.data(), 1);
    EXPECT_EQ(stream->GetLength(), 1);
    EXPECT_TRUE(stream->IsLengthUnknown());
    ASSERT_TRUE(writer->Finish());
    EXPECT_EQ(stream->GetLength(), 1);
    EXPECT_FALSE(stream->IsLengthUnknown());
    stream->Seek(-1);
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{0, 0, 1, -1, 0, 0}));
}

TEST_F(WavFile, AFrameWrittenInPartGivesTheSamplesItHas) {
    const ByteString pcm(AsText(WaveFormat::Pcm(8000, 2, 16).Serialize()));
    const SoundStreamRef stream =
        Open("RIFF\xFF\xFF\xFF\xFFWAVE" + Chunk("fmt ", pcm) + "data\xFF\xFF\xFF\xFF" + "\xFF\x7F\x01\x80\xFF\x7F"s);
    ASSERT_TRUE(stream->IsLengthUnknown());
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{1, -1, 1, 0, 0, 0}));
    // Where the size is known, a frame cut short is not read.
    EXPECT_EQ(ReadFrames(Open(WavOf(WaveFormat::Pcm(8000, 2, 16), "\xFF\x7F\x01\x80\xFF\x7F"s)), 3),
              (Samples{1, -1, 0, 0, 0, 0}));
}

// The codec writer's open header says as much, though its format record is longer.
TEST_F(WavFile, ACodedFileCanBeReadWhileItGrows) {
    const WaveFormat adpcm{WaveTag::ImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}};
    const SoundWriterRef writer = CreateWavWriterForFormat(path_, adpcm);
    const Samples tone = ReadFirstChannel(MakeTone({.sampleRate = 8000, .milliseconds = 2000}));
    writer->Write(tone.data(), 8000);
    // The form's size reads as all ones, and the data's as that less the header after it.
    ByteBuffer header(48);
    ASSERT_EQ(SoundFile::OpenForReading(path_).ReadAt(0, header), header.size());
    // Others may read it meanwhile, but not write it.
    EXPECT_FALSE(UniqueKernelHandle(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr)));
    const ByteString open(AsText(header));
    EXPECT_EQ(open.substr(4, 4), Little32(0xFFFFFFFF));
    EXPECT_EQ(open.substr(16, 4), Little32(20));
    EXPECT_EQ(open.substr(38, 6), "\xF9\x01"s + "data");
    EXPECT_EQ(open.substr(44, 4), Little32(0xFFFFFFFF - 40));
    const SoundStreamRef stream = OpenWavFile(path_);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_TRUE(stream->IsLengthUnknown());
    // Nothing is coded before a whole block of 8,192 frames has come.
    EXPECT_EQ(stream->GetLength(), 0);
    writer->Write(tone.data() + 8000, 8000);
    EXPECT_GT(stream->GetLength(), 0);
    ASSERT_TRUE(writer->Finish());
    // The next question for the length finds the final header.
    EXPECT_NEAR(stream->GetLength(), 16'000, 505);
    EXPECT_FALSE(stream->IsLengthUnknown());
    EXPECT_NEAR(AmplitudeAt(ReadFirstChannel(stream), 440, 8000), 0.25, 0.02);
    const ByteString done = folder_.Read(L"out.wav");
    EXPECT_EQ(done.substr(4, 4), Little32(done.size() - 8));
    EXPECT_EQ(done.substr(44, 4), Little32(done.size() - 48));
}

TEST_F(WavFile, ATruncatedExtensibleFileEndsWhereItsDataDoes) {
    const ByteString whole = WavOf(BuildPcm16WaveFormat(8000, 3), ByteString(18, '\x7F'));
    const SoundStreamRef stream = Open(whole.substr(0, whole.size() - 8));
    EXPECT_EQ(stream->GetLength(), 1);
    const Samples samples = ReadFrames(stream, 2);
    EXPECT_GT(samples[2], 0.9F);
    EXPECT_EQ(samples[3], 0);
}

TEST_F(WavFile, SaysWhyItCannotBeRead) {
    const auto changed = [](auto change) {
        WaveFormat format = WaveFormat::Pcm(8000, 1, 16);
        change(format);
        return WavOf(format, "data");
    };
    const ByteString record(AsText(WaveFormat::Pcm(8000, 1, 16).Serialize()));
    ByteString unknownSpeakers(AsText(BuildPcm16WaveFormat(8000, 3).Serialize()));
    unknownSpeakers[18 + 8] = '\x01';  // The sub-format identifier is no longer one of the plain tags'.
    const struct {
        const char* what;
        ByteString bytes;
        StreamStatus status;
        const wchar_t* name;
    } cases[] = {
        {"empty", "", StreamStatus::BadFormat, L"Microsoft Unknown Wave Format"},
        {"another form", Chunk("RIFF", "AVI junk"), StreamStatus::BadFormat, L"Microsoft Unknown Wave Format"},
        {"a chunk too small for a type first", Chunk("JUNK", "four") + WavOf(WaveFormat::Pcm(8000, 1, 16), "data"),
         StreamStatus::BadFormat, L"Microsoft Unknown Wave Format"},
        {"a short record", Chunk("RIFF", "WAVE" + Chunk("fmt ", "short")), StreamStatus::BadFormat,
         L"Microsoft Unknown Wave Format"},
        {"a record over 8,192 bytes", Chunk("RIFF", "WAVE" + Chunk("fmt ", record + ByteString(8176, '\0'))),
         StreamStatus::BadFormat, L"Microsoft Unknown Wave Format"},
        {"no channels", changed([](WaveFormat& format) { format.channels = 0; }), StreamStatus::BadFormat,
         L"Microsoft Unknown Wave Format"},
        {"256 channels", changed([](WaveFormat& format) { format.channels = 256; }), StreamStatus::BadFormat,
         L"Microsoft PCM Format"},
        {"no rate", changed([](WaveFormat& format) { format.sampleRate = 0; }), StreamStatus::BadFormat,
         L"Microsoft Unknown Wave Format"},
        {"196,001 Hz", changed([](WaveFormat& format) { format.sampleRate = 196'001; }), StreamStatus::BadFormat,
         L"Microsoft PCM Format"},
        {"G.726", changed([](WaveFormat& format) { format.tag = WaveTag::G726; }), StreamStatus::RefusedCompression,
         L"ITU-T G.726 ADPCM"},
        {"FLAC", changed([](WaveFormat& format) { format.tag = WaveTag{0xF1AC}; }), StreamStatus::NoDecoder,
         L"Free Lossless Audio Codec FLAC"},
        // A tag of 0 is the name that says the codec is not known, so the file is not called corrupt.
        {"tag 0", changed([](WaveFormat& format) { format.tag = WaveTag::Unknown; }), StreamStatus::NoDecoder,
         L"Microsoft Unknown Wave Format"},
        {"speakers of an unknown kind",
         Chunk("RIFF", "WAVE" + Chunk("fmt ", unknownSpeakers) + Chunk("data", "sixsix")), StreamStatus::NoDecoder,
         L"Extensible wave format"},
    };
    for (const auto& [what, bytes, status, name] : cases) {
        EXPECT_EQ(Open(bytes)->Status(), status) << what;
        EXPECT_EQ(GetWaveFormatName(folder_.Path(L"in.wav")), name) << what;
    }
    EXPECT_EQ(OpenWavFile(path_)->Status(), StreamStatus::CannotRead);
}

// What lies around the two chunks that matter is passed over; a record of 16 bytes has no extra bytes, and the
// extensible record of plain PCM is read as PCM, however many extra bytes it has.
TEST_F(WavFile, FindsItsSamplesPastWhatLiesAroundThem) {
    const WaveFormat pcm = WaveFormat::Pcm(8000, 1, 16);
    const ByteString record(AsText(pcm.Serialize()));
    WaveFormat extensible = BuildPcm16WaveFormat(8000, 3);
    extensible.channels = 1;
    extensible.blockAlign = 2;
    extensible.averageBytesPerSecond = 16'000;
    extensible.extra.resize(24);
    WaveFormat longest = pcm;
    longest.extra.assign(8192 - 18, 0x55);
    const ByteString samples = "\0\x40\0\xC0"s;
    const struct {
        const char* what;
        ByteString bytes;
    } cases[] = {
        {"a record of 16 bytes", Chunk("RIFF", "WAVE" + Chunk("fmt ", record.substr(0, 16)) + Chunk("data", samples))},
        {"24 extra bytes of speakers", WavOf(extensible, samples)},
        {"a record of 8,192 bytes", WavOf(longest, samples)},
        {"a chunk before the form", Chunk("JUNK", "fivee") + WavOf(pcm, samples)},
        {"a form of another type first", Chunk("RIFF", "AVI junk") + WavOf(pcm, samples)},
        {"chunks named by zeros",
         Chunk("\0\0\0\0"s, "zeroed") + Chunk("RIFF", "WAVE" + Chunk("\0\0\0\0"s, "odd") + Chunk("fmt ", record) +
                                                          Chunk("\0\0\0\0"s, "") + Chunk("data", samples))},
    };
    const float half = 16'384 / 32'767.0F;
    for (const auto& [what, bytes] : cases) {
        const SoundStreamRef stream = Open(bytes);
        ASSERT_TRUE(stream->IsGood()) << what;
        EXPECT_EQ(stream->Channels(), 1) << what;
        EXPECT_EQ(stream->Scale(), FullScale) << what;
        EXPECT_EQ(ReadFrames(stream, 2), (Samples{half, -half})) << what;
    }

    // Silence before the first frame and after the last.
    const SoundStreamRef stream = Open(WavOf(pcm, samples));
    stream->Seek(-100);
    Samples expected(150, 0);
    expected[100] = half;
    expected[101] = -half;
    EXPECT_EQ(ReadFrames(stream, 150), expected);
    EXPECT_EQ(stream->GetPosition(), 50);
}

// A reader whose buffers cannot be had gives way to the silent stream.
TEST_F(WavFile, WithoutRoomForItsBuffersGivesTheSilentStream) {
    // A block of 200 channels of 32 bits, and of a codec's 16-bit output for 255 channels.
    const WaveFormat wide = WaveFormat::Pcm(8000, 200, 32);
    const WaveFormat coded{WaveTag{0x1234}, 255, 8000, 8000, 255, 8};
    for (const WaveFormat& format : {wide, coded}) {
        const ByteString bytes = WavOf(format, ByteString(format.blockAlign, '\0'));
        EXPECT_NE(Open(bytes), GetSilentStream());
        const ScopedAvailableMemory memory({5'000'000});
        EXPECT_EQ(Open(bytes), GetSilentStream());
    }
}

// A writer has its block of samples before it makes the file, so one that cannot be had leaves no file behind.
TEST_F(WavFile, AWriterWithoutRoomForItsBlockDiscardsAndMakesNoFile) {
    const WaveFormat coded{WaveTag::ImaAdpcm, 255, 8000, 4055, 256 * 255, 4, {0xF9, 0x01}};
    {
        const ScopedAvailableMemory memory({3'000'000});
        EXPECT_TRUE(CreateWavWriter(16, path_, 255, 8000)->HasFailed());
        EXPECT_TRUE(CreateWavWriter(8, path_, 255, 8000)->HasFailed());
        EXPECT_TRUE(CreateWavWriterForFormat(path_, coded)->HasFailed());
        EXPECT_FALSE(FileExists(path_));
        EXPECT_FALSE(CreateWavWriter(16, path_, 2, 8000)->HasFailed());
    }
    const SoundWriterRef wide = CreateWavWriter(16, path_, 255, 8000);
    wide->Write(std::vector<float>(255 * size_t{MaxBlockFrames}, 0.5F).data(), MaxBlockFrames);
    ASSERT_TRUE(wide->Finish());
    EXPECT_EQ(OpenWavFile(path_)->GetLength(), MaxBlockFrames);
}

ByteString Put(ByteString bytes, size_t offset, const ByteString& value) {
    return bytes.replace(offset, value.size(), value);
}

const WaveFormat MsAdpcm{
    WaveTag::Adpcm, 1, 8000, 4096, 256, 4, ByteBuffer{0xF4, 0x01, 7,    0, 0,    1,    0,    0,    0,    2,    0,
                                                      0xFF, 0,    0,    0, 0,    0xC0, 0,    0x40, 0,    0xF0, 0,
                                                      0,    0,    0xCC, 1, 0x30, 0xFF, 0x88, 1,    0x18, 0xFF}};
const WaveFormat ImaAdpcm{WaveTag::ImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}};
// The writers' header: the format record from byte 20 on, its extra bytes from 38, the data after the format chunk.
constexpr size_t FormatAt = 20;

/// Blocks that rise from a start value, each a header and nibbles of +7 and 0.
ByteString MsAdpcmFile(int blocks) {
    const ByteString block = "\0\0\1\0\x10\0\x10"s + ByteString(249, '\x70');
    ByteString data;
    for (int index = 0; index < blocks; ++index) data += block;
    const ByteString fmt(AsText(MsAdpcm.Serialize()));
    const ByteString body = "WAVEfmt "s + Little32(fmt.size()) + fmt + "data" + Little32(data.size()) + data;
    return "RIFF" + Little32(body.size()) + body;
}

// A record whose fields contradict each other is refused before any codec sees it, and so is a file that holds no
// sound where its header promised some.
TEST_F(WavFile, RefusesHeadersThatDoNotHoldTogether) {
    const SoundStreamRef tone = MakeTone({.sampleRate = 8000, .milliseconds = 100});
    ASSERT_EQ(RunAudioProcessingJob(task_, {.input = tone, .writer = CreateWavWriter(16, path_, 1, 8000)}),
              TaskResult::Done);
    const ByteString pcm = folder_.Read(L"out.wav");
    const ByteString adpcm = MsAdpcmFile(2);
    ASSERT_TRUE(Open(adpcm)->IsGood());
    const std::vector<std::pair<const char*, ByteString>> cases = {
        {"no samples per block", Put(adpcm, 38, "\0\0"s)},
        {"more samples per block than a block holds", Put(adpcm, 38, "\xF5\x01"s)},
        {"three channels of ADPCM", Put(adpcm, FormatAt + 2, "\3"s)},
        {"A-law of 16 bits", Put(pcm, FormatAt, "\6"s)},
        {"no data chunk", Put(pcm, 38, "daxa")},
        {"cut after the header", pcm.substr(0, 46)},
    };
    for (const auto& [what, bytes] : cases) EXPECT_EQ(Open(bytes)->Status(), StreamStatus::BadFormat) << what;
    // Plain samples go by their width alone: up to 8 bits, bytes; up to 16, words. No codec sees the record.
    const SoundStreamRef noBits = Open(Put(pcm, FormatAt + 14, "\0"s));
    EXPECT_TRUE(noBits->IsGood());
    EXPECT_EQ(noBits->GetLength(), 1600);
    const SoundStreamRef noBlockSize = Open(Put(pcm, FormatAt + 12, "\0"s));
    EXPECT_TRUE(noBlockSize->IsGood());
    EXPECT_EQ(noBlockSize->GetLength(), 800);
    const SoundStreamRef cut = Open(pcm.substr(0, 46 + 100));
    EXPECT_EQ(cut->GetLength(), 50);
    EXPECT_TRUE(HasMetDamage(*cut));
    EXPECT_FALSE(HasMetDamage(*Open(pcm)));
}

// The fact chunk gives the length of coded sound, whose last block is padded; a last block cut short still gives
// the frames it holds; a block whose header no encoder writes is silence of its own length.
TEST_F(WavFile, AdpcmKeepsItsLengthInTime) {
    for (const WaveFormat& format : {ImaAdpcm, MsAdpcm}) {
        const int perBlock = format.extra[0] | format.extra[1] << 8;
        SCOPED_TRACE(perBlock);
        ByteString written = MsAdpcmFile(8);
        if (format.tag == WaveTag::ImaAdpcm) {
            const SoundStreamRef tone = MakeTone({.sampleRate = 8000, .milliseconds = 500});
            ASSERT_EQ(RunAudioProcessingJob(task_, {.input = tone, .writer = CreateWavWriterForFormat(path_, format)}),
                      TaskResult::Done);
            written = folder_.Read(L"out.wav");
        }
        const size_t data = 38 + format.extra.size();
        const size_t samples = data + 8;
        const ByteString withFact = written.substr(0, data) + "fact"s + Little32(4) + Little32(3 * perBlock + 7) +
                                    "data"s + Little32(4 * 256) + written.substr(samples, 4 * 256);
        EXPECT_EQ(Open(withFact)->GetLength(), 3 * perBlock + 7);

        ByteString damaged = written.substr(0, samples + 3 * 256 + 100);
        // The predictor index of MS ADPCM, the step index of IMA ADPCM, in the second block.
        damaged[samples + 256 + (format.tag == WaveTag::Adpcm ? 0 : 2)] = '\xC8';
        const SoundStreamRef stream = Open(damaged);
        const int64_t partial = format.tag == WaveTag::Adpcm ? 2 + (100 - 7) * 2 : 1 + (100 - 4) * 2;
        ASSERT_EQ(stream->GetLength(), 3 * perBlock + partial);
        const Samples all = ReadFirstChannel(stream);
        const auto loudest = [&](int from, int to) {
            return std::ranges::max(std::span(all).subspan(from, to - from), {}, [](float v) { return std::abs(v); });
        };
        EXPECT_EQ(loudest(perBlock, 2 * perBlock), 0);
        EXPECT_GT(std::abs(loudest(2 * perBlock, 3 * perBlock)), 0.2F);
        EXPECT_GT(std::abs(loudest(3 * perBlock + 10, 3 * perBlock + static_cast<int>(partial))), 0.2F);
        EXPECT_TRUE(HasMetDamage(*stream));
    }
}

// PCM of more than 16 bits, and float, are the codecs' to read: the one here cuts 24-bit samples to 16 bits and knows
// no float, which then needs a codec that is missing.
TEST_F(WavFile, LeavesWideSamplesToTheCodecs) {
    const SoundStreamRef wide = Open(WavOf(WaveFormat::Pcm(8000, 1, 24), "\xFF\xFF\x7F\0\0\x80\x80\0\0"s));
    ASSERT_TRUE(wide->IsGood());
    EXPECT_EQ(wide->GetLength(), 3);
    EXPECT_EQ(ReadFrames(wide, 4), (Samples{1, -32'768 / 32'767.0F, 0, 0}));
    wide->Seek(1);
    EXPECT_EQ(ReadFrames(wide, 1), Samples{-32'768 / 32'767.0F});
    // Data that the codec turns into nothing is a stream without frames, not a damaged file.
    const WaveFormat mp3{WaveTag{0x55}, 1, 8000, 1000, 1, 0, ByteBuffer{1, 0, 2, 0, 0, 0, 0x48, 0, 1, 0, 0, 0}};
    const SoundStreamRef nothing = Open(WavOf(mp3, ByteString(300, '\x33')));
    ASSERT_TRUE(nothing->IsGood()) << static_cast<int>(nothing->Status());
    ReadFrames(nothing, 100);
    EXPECT_EQ(nothing->GetLength(), 0);
    const WaveFormat real{WaveTag::Float, 1, 8000, 32'000, 4, 32};
    EXPECT_EQ(Open(WavOf(real, "\0\0\0\x3F"s))->Status(), StreamStatus::NoDecoder);
}

// The system's PCM codec sizes its input from the record's average rate: a damaged one of gigabytes a second would
// have it take that much memory for a file of a few bytes.
TEST_F(WavFile, ACodecAskingForGigabytesOfInputIsRefused) {
    for (const uint32_t average : {0x1000'0000U, 0xC000'0000U}) {
        const WaveFormat damaged{WaveTag::Pcm, 1, 8000, average, 3, 24};
        EXPECT_EQ(Open(WavOf(damaged, "\xFF\xFF\x7F\0\0\x80"s))->Status(), StreamStatus::NoDecoder) << average;
    }
}

// Every channel count gets the plain 46-byte header, channels in WAVE order.
TEST_F(WavFile, WritesManyChannelsUnderThePlainHeader) {
    const SoundWriterRef writer = CreateWavWriter(16, path_, 6, 8000);
    writer->Write(Samples{0, 0.5F, 0, 0, 0, -0.5F}.data(), 1);
    ASSERT_TRUE(writer->Finish());
    const ByteString bytes = folder_.Read(L"out.wav");
    ASSERT_EQ(bytes.size(), 46U + 12);
    EXPECT_EQ(bytes.substr(16, 8), Little32(18) + "\x01\0\x06\0"s);
    EXPECT_EQ(bytes.substr(32, 10), "\x0C\0\x10\0\0\0data"s);
    const SoundStreamRef stream = OpenWavFile(path_);
    EXPECT_EQ(stream->Channels(), 6);
    EXPECT_EQ(ReadFrames(stream, 1), (Samples{0, 16'384 / 32'767.0F, 0, 0, 0, -16'384 / 32'767.0F}));
}

TEST_F(WavFile, GoesThroughTheSystemsCodecs) {
    const WaveFormat muLaw{WaveTag::MuLaw, 1, 8000, 8000, 1, 8};
    const WaveFormat adpcm{WaveTag::ImaAdpcm, 1, 8000, 4055, 256, 4, {0xF9, 0x01}};
    for (const WaveFormat& format : {muLaw, adpcm}) {
        const SoundStreamRef tone = MakeTone({.sampleRate = 8000, .milliseconds = 5000});
        ASSERT_EQ(RunAudioProcessingJob(task_, {.input = tone, .writer = CreateWavWriterForFormat(path_, format)}),
                  TaskResult::Done);
        const SoundStreamRef stream = OpenTemporaryWavFile(path_);
        // A temporary file promises nothing of its level, so whoever must stay within full scale limits it.
        EXPECT_EQ(stream->Scale(), UnknownScale);
        // Nor does it answer questions about its input.
        int32_t damaged = 0;
        EXPECT_FALSE(stream->Control(StreamControl::WasDamaged, damaged));
        EXPECT_NEAR(AmplitudeAt(ReadFirstChannel(stream), 440, 8000), 0.25, 0.02);
        EXPECT_NEAR(stream->GetLength(), 40'000, format.blockAlign * 2 - 2);
        stream->Seek(20'000);
        EXPECT_NEAR(AmplitudeAt(ReadFrames(stream, 800), 440, 8000), 0.25, 0.02);
    }
    EXPECT_FALSE(FileExists(path_));
}

TEST_F(WavFile, ThePumpAdaptsAndLimitsItsInput) {
    const SoundStreamRef loud = MakeDecibelGainStream(MakeTone({}), 24);
    ASSERT_EQ(RunAudioProcessingJob(task_, {.input = loud, .writer = CreateWavWriter(16, path_, 2, 22'050)}),
              TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(path_));
    EXPECT_EQ(samples.size(), 22'050u);
    EXPECT_NEAR(AmplitudeAt(samples, 440, 22'050), 1, 0.02);
    EXPECT_LT(AmplitudeAt(samples, 3 * 440, 22'050), 0.001);
    EXPECT_EQ(task_.progress.back(), 1);
}

TEST_F(WavFile, ThePumpFadesBothEndsWhenAsked) {
    const SoundStreamRef level = MakeSampleStream(Samples(8000, 0.5F), 1, 8000, FullScale);
    ASSERT_EQ(
        RunAudioProcessingJob(task_, {.input = level, .writer = CreateWavWriter(16, path_, 1, 8000), .fade = true}),
        TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(path_));
    ASSERT_EQ(samples.size(), 8000u);
    // A tenth of a second each way.
    EXPECT_EQ(samples[0], 0);
    EXPECT_NEAR(samples[400], 0.25F, 0.001F);
    EXPECT_NEAR(samples[800], 0.5F, 0.001F);
    EXPECT_NEAR(samples[7600], 0.25F, 0.001F);
    EXPECT_NEAR(samples[7999], 0, 0.001F);

    // A fade is never longer than a tenth of what is moved: five frames get none and are written as they are.
    const SoundStreamRef five = MakeSampleStream(Samples(5, 0.5F), 1, 8000, FullScale);
    ASSERT_EQ(
        RunAudioProcessingJob(task_, {.input = five, .writer = CreateWavWriter(16, path_, 1, 8000), .fade = true}),
        TaskResult::Done);
    EXPECT_EQ(ReadFirstChannel(OpenWavFile(path_)), Samples(5, 16'384 / 32'767.0F));
}

TEST_F(WavFile, ThePumpReportsFailureAndCancellation) {
    for (const SoundWriterRef& writer :
         {CreateWavWriter(24, path_, 1, 8000), CreateWavWriter(16, folder_.Path(L"no\\a.wav"), 1, 8000),
          CreateWavWriter(16, L"Z:\\dev\\full", 1, 8000)}) {
        EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({}), .writer = writer}), TaskResult::Failed);
    }
    {
        // Not even one block of 200 channels fits.
        const SoundWriterRef wide = CreateWavWriter(16, path_, 200, 8000);
        const ScopedAvailableMemory memory({5'000'000});
        EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({}), .writer = wide}), TaskResult::Failed);
    }
    // A job that was given no writer writes nowhere, which is no success.
    EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({})}), TaskResult::Failed);
    EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({.milliseconds = 0}),
                                            .writer = CreateWavWriter(16, path_, 1, 8000),
                                            .fade = true}),
              TaskResult::Done);
    EXPECT_TRUE(ReadFirstChannel(OpenWavFile(path_)).empty());
    // Asked only every sixteenth step: a job of one round that is cancelled once it has moved everything is done,
    // and a cancel after the first of four rounds (21 steps each) is seen at step 32, once the second round is read.
    task_.cancelAtProgress = 0.5;
    EXPECT_EQ(RunAudioProcessingJob(task_, {.input = MakeTone({}), .writer = CreateWavWriter(16, path_, 1, 8000)}),
              TaskResult::Done);
    task_.cancelled = false;
    task_.cancelAtProgress = 0.2;
    task_.progress.clear();
    const SoundStreamRef tone = MakeTone({.sampleRate = 8000, .milliseconds = 40'960});
    EXPECT_EQ(RunAudioProcessingJob(task_, {.input = tone, .writer = CreateWavWriter(16, path_, 1, 8000)}),
              TaskResult::Cancelled);
    EXPECT_EQ(task_.progress, (std::vector<double>{0, 0.25}));
    EXPECT_EQ(tone->GetPosition(), 20 * MaxBlockFrames);
}

}  // namespace
}  // namespace vesk
