#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/dictation_file.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/folder.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

using namespace std::string_literals;

ByteString Little(uint32_t value, int bytes) {
    ByteString text;
    for (int index = 0; index < bytes; ++index) text += static_cast<char>(value >> (8 * index));
    return text;
}

// Dictation and music-on-hold files have no public samples: these are written from their layouts.

class RecorderFiles : public testing::Test {
protected:
    /// A WAV file of 16-bit samples.
    ByteString Wav(int rate, int channels, const std::vector<int16_t>& samples) {
        const WideString path = temp_.Path(L"channel.wav");
        {
            const SoundWriterRef writer = CreateWavWriter(16, path, channels, rate);
            for (const int16_t sample : samples) {
                const float value = sample / 32'767.0F;
                if (channels == 1) writer->Write(&value, 1);
            }
            if (channels == 2) {
                Samples frames;
                for (const int16_t sample : samples) frames.push_back(sample / 32'767.0F);
                writer->Write(frames.data(), static_cast<int>(frames.size() / 2));
            }
            EXPECT_TRUE(writer->Finish());
        }
        return temp_.Read(L"channel.wav");
    }

    /// A dictation file; `body` follows the fixed fields, and the stored length is the file's plus `lengthError`.
    static ByteString Dct(int version, uint32_t flags, const ByteString& body, int lengthError = 0) {
        const ByteString rest = Little(flags, 4) + Little(7, 4) + Little(9, 4) + body;
        return Little(static_cast<uint32_t>(version), 2) +
               Little(static_cast<uint32_t>(2 + 4 + rest.size() + lengthError), 4) + rest;
    }

    /// The time, eleven texts, the level and the notes.
    static ByteString Texts() { return Little(0, 4) + "\3abc"s + ByteString(10, '\0') + "\x32"s + Little(2, 4) + "hi"; }

    static ByteString Channels(std::initializer_list<ByteString> files) {
        ByteString bytes(1, static_cast<char>(files.size()));
        for (const ByteString& file : files) bytes += Little(static_cast<uint32_t>(file.size()), 4) + file;
        return bytes;
    }

    StringList TempNames() const {
        StringList names;
        for (const FolderEntry& entry : ListFolder(UserTempFolder())) names.push_back(entry.name);
        return names;
    }

    ScratchDataFolders scratch_;
    TempFolder temp_;
    TempFolder folder_;
    const StringList temporaryBefore_ = TempNames();
    RecordingTask task_;
};

TEST_F(RecorderFiles, DictationChannelsBecomeOneStreamAtTheHighestRate) {
    const ByteString slow = Wav(8000, 1, std::vector<int16_t>(800, 16'384));
    const ByteString fast = Wav(11'025, 2, std::vector<int16_t>(2 * 1102, -8192));
    const WideString path = folder_.Write(L"a.dct", Dct(1, 0, Texts() + Channels({slow, fast})));
    {
        const SoundStreamRef stream = OpenDctFile(path, task_);
        ASSERT_TRUE(stream->IsGood());
        EXPECT_EQ(stream->SampleRate(), 11'025);
        EXPECT_EQ(stream->Channels(), 2);
        EXPECT_NEAR(stream->GetLength(), 1102, 2);
        const Samples frames = ReadFrames(stream, 600);
        EXPECT_NEAR(frames[2 * 500], 0.5, 0.01);
        EXPECT_LT(frames[2 * 500 + 1], -0.2);
        EXPECT_EQ(TempNames().size(), temporaryBefore_.size() + 2);
    }
    EXPECT_EQ(TempNames(), temporaryBefore_);
    EXPECT_EQ(task_.errors, StringList());

    // A cancel after the first channel leaves the second in its place, silent.
    task_.cancelAtProgress = 0.75;
    const SoundStreamRef cancelled = OpenDctFile(path, task_);
    ASSERT_TRUE(cancelled->IsGood());
    EXPECT_EQ(cancelled->Channels(), 2);
    const Samples heard = ReadFrames(cancelled, 600);
    EXPECT_NEAR(heard[2 * 500], 0.5, 0.01);
    EXPECT_EQ(heard[2 * 500 + 1], 0);
    task_.cancelAtProgress.reset();
    task_.cancelled = false;

    // Version 0 has one channel, the rest of the file.
    const SoundStreamRef single = OpenDctFile(folder_.Write(L"b.dct", Dct(0, 0, Texts() + slow)), task_);
    EXPECT_EQ(single->SampleRate(), 8000);
    EXPECT_EQ(single->GetLength(), 800);
}

TEST_F(RecorderFiles, DictationSaysWhatIsWrong) {
    const ByteString channel = Channels({Wav(8000, 1, {1, 2, 3})});
    struct Case {
        ByteString bytes;
        StreamStatus status;
        std::wstring_view error;
    };
    const std::vector<Case> cases = {
        {Dct(1, 0, Texts() + channel, -1), StreamStatus::BadFormat, L"Ongeldige bestandslengte"},
        {Dct(4, 0, Texts() + channel), StreamStatus::BadFormat, L"Niet-ondersteunde versie DCT-bestandsformaat"},
        {Dct(3, 2, "\x11"s + Texts()), StreamStatus::Encrypted, L""},
        {Dct(4, 2, "\x11"s + Texts()), StreamStatus::BadFormat, L"Niet-ondersteunde versie DCT-bestandsformaat"},
        {Dct(1, 1, ""), StreamStatus::BadFormat, L""},
        // The version is judged before anything after it is read.
        {"\x04\0"s, StreamStatus::BadFormat, L"Niet-ondersteunde versie DCT-bestandsformaat"},
        {"\x03\0"s, StreamStatus::BadFormat, L"Bestand lezen mislukt"},
        {Dct(1, 0, Texts() + "\0"s), StreamStatus::BadFormat, L"Bestand bevat geen audiokanalen"},
        {Dct(1, 0, Texts() + "\x21"s), StreamStatus::BadFormat, L"Bestand bevat te veel audiokanalen"},
        {Dct(1, 0, Texts() + "\1\xFF\xFF\0\0"s), StreamStatus::BadFormat, L"Bestand lezen mislukt"},
        {Dct(1, 0, Texts() + Channels({"not a wave file"})), StreamStatus::BadInput, L""},
    };
    for (const Case& item : cases) {
        task_.errors.clear();
        EXPECT_EQ(OpenDctFile(folder_.Write(L"x.dct", item.bytes), task_)->Status(), item.status)
            << WideToUtf8(item.error);
        EXPECT_EQ(task_.errors, item.error.empty() ? StringList() : StringList{WideString(item.error)});
    }
    // Before version 2 the encryption flag means nothing.
    EXPECT_TRUE(OpenDctFile(folder_.Write(L"y.dct", Dct(1, 2, Texts() + channel)), task_)->IsGood());
    EXPECT_EQ(OpenDctFile(folder_.Path(L"none.dct"), task_)->Status(), StreamStatus::CannotRead);
    EXPECT_EQ(TempNames(), temporaryBefore_);
}

TEST_F(RecorderFiles, DictationHeaderIsKeptWithItsNotesAndAttachments) {
    const ByteString channel = Channels({Wav(8000, 1, {1, 2, 3})});
    const ByteString texts = Little(1'234'567, 4) + "\2\xC3\xA9"s + ByteString(10, '\0') + "\x28"s;
    const ByteString notes = "a\rb\nc\r\nd\n\re\r\n\rf";
    const ByteString longName(255, 'n');
    const ByteString attachments = "\2\4.txt"s + Little(3, 4) + "xyz" + "\xFF"s + longName + Little(0, 4);
    const ByteString body = texts + Little(static_cast<uint32_t>(notes.size()), 4) + notes + attachments + channel;

    DctInfo info;
    std::vector<DctChannelBlock> blocks;
    ASSERT_EQ(ReadDctFile(folder_.Write(L"a.dct", Dct(2, 4, body)), task_, info, blocks), TaskResult::Done);
    EXPECT_EQ(task_.statusTexts.back(), L"DCT-bestand Laden: a.dct");
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.flags, 4U);
    EXPECT_EQ(info.values, (std::array<uint32_t, 2>{7, 9}));
    EXPECT_EQ(info.time, 1'234'567);
    EXPECT_EQ(info.texts[0], L"\u00E9");
    EXPECT_EQ(info.texts[10], L"");
    EXPECT_EQ(info.level, 0x28);
    EXPECT_EQ(info.mode, DctMode::Plain);
    EXPECT_EQ(info.notes, L"a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
    ASSERT_EQ(info.attachments.size(), 2U);
    // Below version 3 a name is its index and the stored text, kept to 259 characters.
    EXPECT_EQ(info.attachments[0].name, L"Attachment0.txt");
    EXPECT_EQ(info.attachments[0].data, (ByteBuffer{'x', 'y', 'z'}));
    EXPECT_EQ(info.attachments[1].name, L"Attachment1" + WideString(248, L'n'));
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_EQ(info.fileLength, blocks[0].start + blocks[0].size);

    ASSERT_EQ(ReadDctFile(folder_.Write(L"b.dct", Dct(3, 4, body)), task_, info, blocks), TaskResult::Done);
    EXPECT_EQ(info.attachments[0].name, L".txt");

    // An encrypted header ends at the level; the notes and channels are not read.
    ASSERT_EQ(ReadDctFile(folder_.Write(L"c.dct", Dct(3, 2, "\x11"s + texts)), task_, info, blocks), TaskResult::Done);
    EXPECT_EQ(info.mode, DctMode::Encrypted);
    EXPECT_EQ(info.level, 0x28);
    EXPECT_EQ(info.notes, L"");
    EXPECT_TRUE(blocks.empty());
    // A header-only record keeps the defaults of a new one.
    ASSERT_EQ(ReadDctFile(folder_.Write(L"d.dct", Dct(1, 1, "")), task_, info, blocks), TaskResult::Done);
    EXPECT_EQ(info.mode, DctMode::NotRead);
    EXPECT_EQ(info.level, 50);
    EXPECT_GT(info.time, 1'700'000'000);
    EXPECT_EQ(task_.errors, StringList());
}

TEST_F(RecorderFiles, DictationOfOneChannelRefusesAnEmbeddedFileOfMoreThan32Channels) {
    const WideString path = temp_.Path(L"wide.wav");
    {
        const SoundWriterRef writer = CreateWavWriter(16, path, 33, 8000);
        const Samples frame(33, 0.25F);
        writer->Write(frame.data(), 1);
        ASSERT_TRUE(writer->Finish());
    }
    const ByteString wide = temp_.Read(L"wide.wav");
    EXPECT_EQ(OpenDctFile(folder_.Write(L"w.dct", Dct(1, 0, Texts() + Channels({wide}))), task_)->Status(),
              StreamStatus::BadFormat);
    EXPECT_EQ(TempNames(), temporaryBefore_);
}

// A channel of over a million bytes is taken only while it fits in half of the free physical memory; a small one
// always.
TEST_F(RecorderFiles, DictationRefusesAChannelThatMemoryCannotHold) {
    std::vector<int16_t> samples(600'000, 100);
    const WideString path = folder_.Write(L"big.dct", Dct(1, 0, Texts() + Channels({Wav(8000, 1, samples)})));
    {
        const ScopedAvailablePhysicalMemory memory({2'000'000});
        EXPECT_EQ(OpenDctFile(path, task_)->Status(), StreamStatus::BadInput);
    }
    EXPECT_EQ(TempNames(), temporaryBefore_);
    {
        const ScopedAvailablePhysicalMemory memory({2'500'000});
        EXPECT_TRUE(OpenDctFile(path, task_)->IsGood());
    }
    const ScopedAvailablePhysicalMemory memory({100});
    EXPECT_TRUE(
        OpenDctFile(folder_.Write(L"small.dct", Dct(1, 0, Texts() + Channels({Wav(8000, 1, {1})}))), task_)->IsGood());
}

/// A block of a music-on-hold file: its header with the sample count, its bits and its checksum.
ByteString MohBlock(int32_t count, const ByteString& bits, int checksumError = 0) {
    int checksum = 125;
    for (const char byte : bits) checksum += static_cast<uint8_t>(byte);
    return "head"s + Little(static_cast<uint32_t>(count), 4) + "tail" + bits +
           static_cast<char>(checksum + checksumError);
}

ByteString Moh(const ByteString& blocks) {
    return "MOH!"s + Little(3, 4) + ByteString(14, '\0') + "xyz" + blocks;
}

TEST_F(RecorderFiles, MusicOnHoldPlaysItsBlocksUpToABadOne) {
    // Width 0: eight samples of silence. Width 2 with the values 3, 3 and 0 in twelve bits: residuals 1, 1, -2.
    const ByteString silent = MohBlock(8, "\x05"s);
    const ByteString twelve = MohBlock(-3, "\x2F\x00"s);
    const ByteString blocks = silent + twelve + MohBlock(8, "\x05"s, 1) + twelve;
    {
        const SoundStreamRef stream = OpenMohFile(folder_.Write(L"a.moh", Moh(blocks)));
        ASSERT_TRUE(stream->IsGood());
        EXPECT_EQ(stream->SampleRate(), 11'025);
        EXPECT_EQ(stream->GetLength(), 8 + 3 + 8);
        const Samples samples = ReadFrames(stream, 20);
        EXPECT_EQ(Samples(samples.begin(), samples.begin() + 8), Samples(8, 0));
        EXPECT_EQ(Samples(samples.begin() + 8, samples.begin() + 11),
                  (Samples{16 / 32'767.0F, 16 / 32'767.0F, -32 / 32'767.0F}));
        EXPECT_EQ(TempNames().size(), temporaryBefore_.size() + 3);
    }
    EXPECT_EQ(TempNames(), temporaryBefore_);
    // A file that ends inside a block keeps what that block held so far.
    const SoundStreamRef cut = OpenMohFile(folder_.Write(L"d.moh", Moh(silent + twelve.substr(0, 13))));
    EXPECT_EQ(cut->GetLength(), 8 + 2);
    // In eight bits a sample wraps: width 9, the value 511, the residual 255, the sample -1, played as -128.
    const SoundStreamRef wrapped = OpenMohFile(folder_.Write(L"e.moh", Moh(MohBlock(1, "\x9F\xF8"s))));
    EXPECT_EQ(ReadFrames(wrapped, 1), Samples{-128 / 32'767.0F});
    EXPECT_EQ(OpenMohFile(folder_.Write(L"b.moh", Moh("short")))->Status(), StreamStatus::BadFormat);
    EXPECT_EQ(OpenMohFile(folder_.Path(L"none.moh"))->Status(), StreamStatus::CannotRead);
}

TEST_F(RecorderFiles, MusicOnHoldPredictionWrapsWithoutFault) {
    // Fifteen-bit residuals at both ends of their range drive the products of the predictor past 32 bits, which the
    // checked build would trap if they were signed.
    ByteString bits;
    // Each group of eight: the width 15 and eight values of all ones, or the width 15 and eight of all zeros.
    const ByteString high(16, '\xFF');
    const ByteString low = '\xF0' + ByteString(15, '\0');
    for (int group = 0; group < 64; ++group) bits += group % 2 ? low : high;
    const SoundStreamRef stream = OpenMohFile(folder_.Write(L"c.moh", Moh(MohBlock(-512, bits))));
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->GetLength(), 512);
    for (const float sample : ReadFrames(stream, 512)) EXPECT_LE(std::abs(sample), 32'768 / 32'767.0F);
    EXPECT_EQ(OpenMohFile(folder_.Path(L"none.moh"))->Status(), StreamStatus::CannotRead);
}

}  // namespace
}  // namespace vesk
