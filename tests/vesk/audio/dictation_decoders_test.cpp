/*
 * Exercises the decoding of DS2, DVS, DSS and DART dictation files into raw samples or WAV files.
 * The DS2 tests need no real recording: helpers lay out swapped 512-byte blocks around zero or
 * random frames, and invented tables stand in for the speech codebooks. The DVS and DSS tests
 * route both library names to one test DLL, whose behaviour follows the text written into the
 * input file. Results are checked through the output file, the reported errors and the state of a
 * recording task, which lives for a whole test and gathers errors over its calls.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/codecs/decoder_workers.h"
#include "vesk/audio/codecs/ds2_decoder.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

// Bytes per frame: 41 in the blocks written with mode 0, 56 in those with mode 6.
constexpr size_t StandardFrame = 41;
constexpr size_t QualityFrame = 56;
// What a 512-byte block has left after its 6 header bytes. It is a multiple of neither frame size,
// so back-to-back frames must cross block borders.
constexpr size_t Payload = 506;

/// Made-up numbers of the right sizes: no real recording decodes to speech with them.
Ds2Tables InventedTables(uint32_t seed, float pulseGain) {
    // The same seed gives the same tables, so separate decodings can be compared. The order of the
    // draws matters: changing a width or swapping the two fill calls changes the values that
    // follow.
    std::minstd_rand random(seed);
    auto fill = [&](Ds2ModeTables& mode, std::initializer_list<int> bits, size_t pitchGains) {
        for (const int width : bits) {
            std::vector<float> codebook(size_t{1} << width);
            // Seed 0 makes every coefficient zero, which leaves the filters without effect. Other
            // seeds give values from about -0.417 to 0.416. The cast to int comes before the
            // subtraction because the generator's result is unsigned and would wrap below 500.
            for (float& value : codebook) value = seed == 0 ? 0 : float(int(random() % 1000) - 500) / 1200;
            mode.reflection.push_back(codebook);
        }
        mode.pitchGain.assign(pitchGains, 0);
        if (seed != 0) {
            for (float& gain : mode.pitchGain) gain = float(random() % 100) / 200;
        }
        mode.pulseGain.assign(64, pulseGain);
    };
    Ds2Tables tables;
    // Each width is the index size in bits of one reflection coefficient, so 5 makes a codebook of
    // 32 values. There are 14 coefficients here and 16 for the quality mode, and HasDs2TableSizes
    // accepts the result.
    fill(tables.standardPlay, {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3}, 32);
    fill(tables.qualityPlay, {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3}, 64);
    return tables;
}

ByteString RandomFrames(size_t count, size_t size, uint32_t seed) {
    std::minstd_rand random(seed);
    ByteString frames;
    for (size_t i = 0; i < count * size; ++i) frames += char(random());
    return frames;
}

ByteString SwappedPairs(ByteString block) {
    // Exchanges the two bytes of each 16-bit word; doing it twice restores the block. A last odd
    // byte would stay in place.
    for (size_t i = 0; i + 1 < block.size(); i += 2) std::swap(block[i], block[i + 1]);
    return block;
}

ByteString AudioBlock(uint8_t mode, int framesBeginning, const ByteString& payload) {
    // The header is filled in before the swap, so in the finished block the frame count stands at
    // byte 2 and the mode at byte 4.
    ByteString header(6, '\0');
    header[3] = char(framesBeginning);
    header[5] = char(mode);
    // The payload may be at most 506 bytes: a longer one would make the unsigned subtraction wrap
    // to a huge padding length. Shorter ones are filled up with zeros to a full block.
    return SwappedPairs(header + payload + ByteString(Payload - payload.size(), '\0'));
}

ByteString HeaderBlock(std::string_view signature = "ds2") {
    // One byte, a three-letter signature and 508 zeros make exactly 512 bytes. A signature of
    // another length would shift every audio block after it.
    return char(1) + ByteString(signature) + ByteString(508, '\0');
}

/// Frames one after another across the blocks, or only whole frames in each block.
ByteString Ds2Blocks(const ByteString& frames, size_t frameSize, uint8_t mode, bool straddling) {
    ByteString blocks;
    // With 41-byte frames a block takes all 506 bytes when straddling, else 12 whole frames, 492
    // bytes.
    const size_t step = straddling ? Payload : Payload / frameSize * frameSize;
    for (size_t start = 0; start < frames.size(); start += step) {
        // Rounding up gives the first frame that starts at or after this offset, so a frame
        // continued from the previous block is not counted again. For straddling 41-byte frames
        // the first full block counts 13, the last of them with only 14 of its bytes there; the
        // second runs from 506 to 1012 and counts 25 - 13 = 12.
        const size_t firstBegun = (start + frameSize - 1) / frameSize;
        const size_t end = std::min(start + step, frames.size());
        const size_t lastBegun = (end + frameSize - 1) / frameSize;
        blocks += AudioBlock(mode, int(lastBegun - firstBegun), frames.substr(start, end - start));
    }
    return blocks;
}

std::vector<int16_t> Samples(const ByteString& pcm) {
    std::vector<int16_t> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first. The casts to uint8_t keep a byte of 0x80 or more from being
        // sign-extended and overwriting the high byte.
        samples[i] = int16_t(uint8_t(pcm[2 * i]) | uint8_t(pcm[2 * i + 1]) << 8);
    }
    return samples;
}

// Decode replaces the whole request, so no output path or rate of an earlier call survives, and
// Decoded reads the file named by the latest one. The task is not renewed: its errors and cancel
// settings carry over between calls within a test.
class Ds2Decoding : public testing::Test {
protected:
    TaskResult Decode(const ByteString& file, const Ds2Tables& tables) {
        request_ = {.source = folder_.Write(L"dictaat.ds2", file)};
        return DecodeDs2File(task_, request_, tables);
    }
    std::vector<int16_t> Decoded() const {
        BufferedFile in(request_.output);
        ByteString pcm(in.Size(), '\0');
        EXPECT_TRUE(in.ReadExact(pcm.data(), pcm.size()));
        return Samples(pcm);
    }

    ScratchDataFolders dataFolders_;
    TempFolder folder_;
    RecordingTask task_;
    Ds2DecodeRequest request_;
};

TEST_F(Ds2Decoding, PlacesThePulsesOfSilentCodesThroughTheFilters) {
    // Every code 0: pulses of the lowest amplitude at the start of each sub-frame, nothing else.
    const struct {
        uint8_t mode;
        size_t frameBytes;
        int sampleRate;
        size_t frameSamples;
        size_t subframeSamples;
        size_t pulses;
        float lowestAmplitude;
        int16_t first;
    } modes[] = {
        {0, StandardFrame, 12000, 288, 72, 7, -0.95159912109375F, -952},
        {6, QualityFrame, 16000, 256, 64, 11, -0.9217053339F, -922},
    };
    for (const auto& mode : modes) {
        const ByteString file = HeaderBlock() + AudioBlock(mode.mode, 2, ByteString(2 * mode.frameBytes, '\0'));
        // Seed 0 switches the filters off and the gain of 1000 scales the pulses, so the output
        // can be predicted sample by sample.
        ASSERT_EQ(Decode(file, InventedTables(0, 1000)), TaskResult::Done);
        EXPECT_EQ(request_.sampleRate, mode.sampleRate);
        const std::vector<int16_t> samples = Decoded();
        ASSERT_EQ(samples.size(), 2 * mode.frameSamples);
        const float pulse = mode.lowestAmplitude * 1000;
        float held = 0;
        for (size_t n = 0; n < samples.size(); ++n) {
            // Each sample keeps a tenth of the one before, and this memory runs on across
            // sub-frames and frames. In mode 0 the first values are -951.6 and then -951.6 - 95.2
            // = -1046.8.
            held = (n % mode.subframeSamples < mode.pulses ? pulse : 0) + 0.1F * held;
            // Rounds to the nearest integer through floor, also below zero: -951.599 + 0.5 =
            // -951.099 becomes -952, where a plain cast would give -951.
            ASSERT_EQ(samples[n], int16_t(std::floor(held + 0.5F))) << n;
        }
        EXPECT_EQ(samples[0], mode.first);
        EXPECT_TRUE(FileExists(request_.output));
        EXPECT_TRUE(request_.output.ends_with(L".raw"));
    }
}

TEST_F(Ds2Decoding, JoinsFramesAcrossBlocks) {
    const Ds2Tables tables = InventedTables(5, 40);
    const ByteString frames = RandomFrames(40, StandardFrame, 3);
    // The frames are first packed whole, 12 to a block with padding behind them. This is the
    // reference for the straddling layout, which must yield the same samples.
    ASSERT_EQ(Decode(HeaderBlock() + Ds2Blocks(frames, StandardFrame, 0, false), tables), TaskResult::Done);
    const std::vector<int16_t> whole = Decoded();
    ASSERT_EQ(whole.size(), 40u * 288);
    ASSERT_EQ(Decode(HeaderBlock() + Ds2Blocks(frames, StandardFrame, 0, true), tables), TaskResult::Done);
    EXPECT_EQ(Decoded(), whole);
    // Guards the comparison above: two silent outputs would be equal too.
    EXPECT_NE(std::ranges::count(whole, int16_t(0)), std::ssize(whole));
}

TEST_F(Ds2Decoding, TakesTheRateOfTheLastBlocksMode) {
    const Ds2Tables tables = InventedTables(9, 40);
    // Twelve frames of 41 bytes (492) and nine of 56 (504) each fit one block, so the file has one
    // block of either mode. Both modes' samples land in one output, but the request holds a single
    // rate.
    const ByteString file = HeaderBlock() + Ds2Blocks(RandomFrames(12, StandardFrame, 1), StandardFrame, 0, true) +
                            Ds2Blocks(RandomFrames(9, QualityFrame, 2), QualityFrame, 6, true);
    ASSERT_EQ(Decode(file, tables), TaskResult::Done);
    EXPECT_EQ(request_.sampleRate, 16000);
    const std::vector<int16_t> both = Decoded();
    EXPECT_EQ(both.size(), 12u * 288 + 9 * 256);
    // The filters run on from one mode into the other: the same frames sound otherwise without what came before.
    ASSERT_EQ(Decode(HeaderBlock() + Ds2Blocks(RandomFrames(9, QualityFrame, 2), QualityFrame, 6, true), tables),
              TaskResult::Done);
    EXPECT_NE(Decoded(), std::vector<int16_t>(both.begin() + 12 * 288, both.end()));

    // A block of an unknown mode ends the decoding, and keeps what came before.
    ASSERT_EQ(Decode(HeaderBlock() + AudioBlock(0, 1, ByteString(41, 'a')) + AudioBlock(3, 1, "b"), tables),
              TaskResult::Done);
    EXPECT_EQ(Decoded().size(), 288u);
}

TEST_F(Ds2Decoding, RefusesEncryptedFilesAndStopsWhenCancelled) {
    const Ds2Tables tables = InventedTables(9, 40);
    EXPECT_EQ(Decode(HeaderBlock("enc") + AudioBlock(0, 1, ByteString(41, 'a')), tables), TaskResult::Failed);
    EXPECT_EQ(task_.errors, StringList{L"Dit bestand is versleuteld"});
    EXPECT_FALSE(FileExists(request_.output));
    EXPECT_EQ(Decode(ByteString("RIFF") + ByteString(600, '\0'), tables), TaskResult::Failed);

    // A cancel keeps what was decoded before it, as the recording's start; before the first block nothing was
    // decoded, which fails.
    const ByteString block = AudioBlock(0, 1, ByteString(41, 'a'));
    task_.cancelAtProgress = 0.5;
    // The task is set to cancel at half the progress. Two of the three blocks are decoded by then,
    // one frame of 288 samples each.
    EXPECT_EQ(Decode(HeaderBlock() + block + block + block, tables), TaskResult::Done);
    EXPECT_EQ(Decoded().size(), 2u * 288);
    task_.cancelled = true;
    EXPECT_EQ(Decode(HeaderBlock() + block, tables), TaskResult::Failed);
    EXPECT_FALSE(FileExists(request_.output));
}

TEST_F(Ds2Decoding, SaysSoWithoutInstalledTables) {
    // Fills the request by hand because the fixture's Decode always passes tables, and this test
    // needs the overload without them.
    request_ = {.source = folder_.Write(L"dictaat.ds2", HeaderBlock() + AudioBlock(0, 1, ByteString(41, 'a')))};
    EXPECT_EQ(DecodeDs2File(task_, request_), TaskResult::Failed);
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_TRUE(task_.errors[0].starts_with(L"DS2-spraak kan deze versie van Varnelo niet decoderen"));
    // An enciphered file is refused as such: that needs no tables.
    task_.errors.clear();
    request_ = {.source = folder_.Write(L"geheim.ds2", HeaderBlock("enc") + AudioBlock(0, 1, ByteString(41, 'a')))};
    EXPECT_EQ(DecodeDs2File(task_, request_), TaskResult::Failed);
    EXPECT_EQ(task_.errors, StringList{L"Dit bestand is versleuteld"});
    Ds2Tables none;
    task_.errors.clear();
    // The request still names the enciphered file. Even with empty tables the encryption is what
    // gets reported, so that check has to come before any complaint about the tables.
    EXPECT_EQ(DecodeDs2File(task_, request_, none), TaskResult::Failed);
    EXPECT_EQ(task_.errors, StringList{L"Dit bestand is versleuteld"});
    Ds2Tables wrong = InventedTables(1, 1);
    // One pitch gain fewer, 63 instead of 64, is enough for the size check to reject the set.
    wrong.qualityPlay.pitchGain.pop_back();
    EXPECT_FALSE(HasDs2TableSizes(wrong));
    EXPECT_TRUE(HasDs2TableSizes(InventedTables(1, 1)));
}

class DictationLibraries : public ComponentTest {
protected:
    DictationLibraries() {
        components_.Use(L"dvsdec2", L"dictation_library.dll");
        components_.Use(L"dss322", L"dictation_library.dll");
    }

    // Can be initialised from folder_ because the base class, which owns it, is constructed first.
    const WideString output_ = folder_.Path(L"uit.wav");
};

TEST_F(DictationLibraries, ReportTheDvsLibrarysErrors) {
    ASSERT_EQ(DecodeDvsFile(task_, folder_.Write(L"a.dvs", "0"), output_), TaskResult::Done);
    EXPECT_TRUE(FileExists(output_));
    EXPECT_EQ(task_.progress.back(), 0.5);
    const struct {
        std::string_view code;
        std::wstring_view message;
    } cases[] = {
        {"j", L"Kan a1800.dll niet laden."},
        {"5", L"Het bestand is geen geldig DVS bestand."},
        {"n", L"Kan decoder niet laden van a4800.dll."},
        {"f", L"S520 DVS decodering mislukt.\r\n\r\nControleer of het bestand DVS geldig en compleet is."},
        {"u", L"DVS decodering mislukt.\r\n\r\nEr is geen nadere informatie beschikbaar."},
        {"8", L"Verwijdering DVS bestandsheader mislukt.\r\n\r\nKan het invoerbestand niet openen."},
    };
    for (const auto& [code, message] : cases) {
        // Errors pile up in the task, so without clearing, the exact comparison would fail from
        // the second case on.
        task_.errors.clear();
        EXPECT_EQ(DecodeDvsFile(task_, folder_.Write(L"a.dvs", code), output_), TaskResult::Failed);
        EXPECT_EQ(task_.errors, StringList{WideString(message)});
    }
    // The input "0" succeeded at the start of the test, so this failure comes from the removed
    // library.
    components_.Remove(L"dvsdec2");
    EXPECT_EQ(DecodeDvsFile(task_, folder_.Write(L"a.dvs", "0"), output_), TaskResult::Failed);
}

TEST_F(DictationLibraries, WriteTheDssLibrarysSoundAtTheRateOfItsKind) {
    ASSERT_EQ(DecodeDssWithLibrary(task_, folder_.Write(L"a.dss", "2"), output_), TaskResult::Done);
    SoundStreamRef wav = OpenWavFile(output_);
    EXPECT_EQ(wav->SampleRate(), 8000);
    // Two bytes per sample: 2640 bytes are 1320 samples. The second kind below also gives 4 * 660
    // = 2640 bytes, so the length cannot tell the kinds apart, only the rate can.
    EXPECT_EQ(wav->GetLength(), 5 * 528 / 2);
    wav.Reset();
    // The 46-byte header with its 18-byte format record, sizes stated.
    const ByteBuffer file = ReadWholeFile(output_).value();
    ASSERT_EQ(file.size(), 46u + 5 * 528);
    const auto word = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8; };
    const auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    // The RIFF size leaves out its own first 8 bytes: 46 - 8 = 38 plus the sound. The format
    // record starts at 20 and its last field, the size of extra data, at 36; being 0, it lets the
    // data chunk follow at 38.
    EXPECT_EQ(dword(4), 38u + 5 * 528);
    EXPECT_EQ(dword(16), 18u);
    EXPECT_EQ(word(36), 0u);
    EXPECT_EQ(std::string(file.begin() + 38, file.begin() + 42), "data");
    EXPECT_EQ(dword(42), 5u * 528);
    ASSERT_EQ(DecodeDssWithLibrary(task_, folder_.Write(L"b.dss", "3"), output_), TaskResult::Done);
    wav = OpenWavFile(output_);
    EXPECT_EQ(wav->SampleRate(), 11025);
    EXPECT_EQ(wav->GetLength(), 4 * 660 / 2);
    wav.Reset();

    EXPECT_EQ(DecodeDssWithLibrary(task_, folder_.Write(L"c.dss", "x"), output_), TaskResult::Failed);
    EXPECT_EQ(DecodeDssWithLibrary(task_, folder_.Write(L"d.dss", "s"), output_), TaskResult::Failed);
    // Nothing was cleared in this test, so a count of two also shows that the successful decodings
    // reported no error.
    ASSERT_EQ(task_.errors.size(), 2u);
    EXPECT_TRUE(task_.errors[0].starts_with(L"Kan DSS-bestand niet openen."));
    EXPECT_EQ(task_.errors[1], L"Kan decoderen van DSS-bestand niet starten.");
    // The header written before the start failed is left, for the opener to judge.
    EXPECT_EQ(ReadWholeFile(output_).value().size(), 46u);
}

TEST_F(DictationLibraries, DecodeDssInAChildProcessThatRelaysTheLibrarysErrors) {
    ASSERT_EQ(DecodeDssInChild(task_, folder_.Write(L"a.dss", "3"), output_), TaskResult::Done);
    SoundStreamRef wav = OpenWavFile(output_);
    EXPECT_EQ(wav->SampleRate(), 11025);
    EXPECT_EQ(wav->GetLength(), 4 * 660 / 2);
    wav.Reset();
    EXPECT_EQ(task_.statusTexts.at(0), L"DSS-bestand decoderen");

    EXPECT_EQ(DecodeDssInChild(task_, folder_.Write(L"d.dss", "s"), output_), TaskResult::Failed);
    // The exact list shows that the child's message arrives once and that the parent adds none of
    // its own.
    EXPECT_EQ(task_.errors, StringList{L"Kan decoderen van DSS-bestand niet starten."});
    // The child leaves what it wrote as the program's own process does.
    EXPECT_EQ(ReadWholeFile(output_).value().size(), 46u);
    // Without the library nothing is started.
    components_.Remove(L"dss322");
    EXPECT_EQ(DecodeDssInChild(task_, folder_.Write(L"a.dss", "3"), output_), TaskResult::Failed);
}

TEST(DartFile, IsRewrappedAsTrueSpeech) {
    const ScratchDataFolders dataFolders;
    const TempFolder folder;
    RecordingTask task;
    const WideString output = folder.Path(L"uit.wav");
    ByteString dart(33792, '\0');
    // The pattern repeats every 256 bytes, so a copy shifted by any other distance would differ.
    // The first 1024 bytes stay zero as the header to be dropped.
    for (size_t i = 1024; i < dart.size(); ++i) dart[i] = char(i * 7);
    ASSERT_EQ(ConvertDartFile(task, folder.Write(L"a.dart", dart), output), TaskResult::Done);
    const ByteString wav = folder.Read(L"uit.wav");
    // The new header is 12 bytes of RIFF and WAVE, 8 + 50 of format chunk and 8 of data chunk
    // header, 78 in all; 33792 - 1024 = 32768 bytes of sound follow.
    ASSERT_EQ(wav.size(), 78u + 32768);
    auto number = [&](size_t at, int size) {
        uint32_t value = 0;
        // Builds a little-endian number from its highest byte down.
        for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(wav[at + size_t(i)]);
        return value;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(number(4, 4), 70u + 32768);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(number(16, 4), 50u);
    EXPECT_EQ(number(20, 2), 34u);
    EXPECT_EQ(number(28, 4), 1067u);
    // The 32 extra bytes follow an 18-byte base record, which together make the 50 stated at 16
    // and put the data chunk at 20 + 50 = 70.
    EXPECT_EQ(number(36, 2), 32u);
    EXPECT_EQ(number(38, 2), 1u);
    EXPECT_EQ(number(40, 2), 240u);
    EXPECT_EQ(wav.substr(70, 4), "data");
    EXPECT_EQ(number(74, 4), 32768u);
    EXPECT_EQ(wav.substr(78), dart.substr(1024));

    // A recording without sound is an empty one; a file shorter than the header is no recording.
    ASSERT_EQ(ConvertDartFile(task, folder.Write(L"c.dart", ByteString(1024, 'x')), output), TaskResult::Done);
    // Hex 46 is 70, the header without its first 8 bytes and no sound. The explicit length is
    // needed because the literal contains zero bytes.
    EXPECT_EQ(folder.Read(L"uit.wav").substr(4, 4), ByteString("\x46\0\0\0", 4));
    EXPECT_EQ(folder.Read(L"uit.wav").substr(70), ByteString("data\0\0\0\0", 8));
    // Clears away the earlier result, so that the check below shows the refused file left no
    // output.
    ASSERT_TRUE(DeleteFileRetrying(output));
    EXPECT_EQ(ConvertDartFile(task, folder.Write(L"b.dart", ByteString(1000, 'x')), output), TaskResult::Failed);
    EXPECT_FALSE(FileExists(output));
    task.cancelled = true;
    // A cancel before the first piece leaves the header alone, for the opener to judge.
    EXPECT_EQ(ConvertDartFile(task, folder.Path(L"a.dart"), output), TaskResult::Cancelled);
    EXPECT_EQ(folder.Read(L"uit.wav").size(), 78u);
}

}  // namespace
}  // namespace vesk
