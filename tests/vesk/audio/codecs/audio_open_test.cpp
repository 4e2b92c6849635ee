#include "vesk/audio/audio_open.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/audio/codecs/sound_signature.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

using namespace std::string_literals;

/// Records what the user would see, and answers the format question as told.
class RecordingOpenContext final : public AudioOpenContext {
public:
    explicit RecordingOpenContext(bool* mayInteract) : AudioOpenContext(mayInteract, nullptr) {}

    StringList shown;
    StringList asked;
    bool answer = true;
    /// The decoding steps are not run: each gives this.
    TaskResult taskResult = TaskResult::Failed;
    StringList tasks;

    /// What a decoder would have written to the temporary output.
    std::optional<ByteString> decoded;

    TaskResult RunTask(std::wstring_view title, const std::function<TaskResult(TaskContext&)>& /*work*/) override {
        tasks.emplace_back(title);
        // The open's output is named like the last lock in the temporary folder.
        const std::vector<FolderEntry> locks = ListFolder(UserTempFolder(), L"Temp*.lck");
        if (decoded && !locks.empty()) {
            const FolderEntry& last = std::ranges::max(locks, [](const FolderEntry& a, const FolderEntry& b) {
                return std::pair(a.name.size(), a.name) < std::pair(b.name.size(), b.name);
            });
            EXPECT_TRUE(WriteWholeFile(ReplaceExtension(last.path, L".wav"), AsBytes(*decoded)));
        }
        return taskResult;
    }

    bool AskFormat(AudioFormatSettings& /*settings*/, std::wstring_view section) override {
        asked.emplace_back(section);
        return answer;
    }

private:
    void ShowError(std::wstring_view text) override { shown.emplace_back(text); }
};

class AudioOpen : public testing::Test {
protected:
    WideString Write(std::wstring_view name, const ByteString& bytes) { return folder_.Write(name, bytes); }

    TaskResult Open(const WideString& path) { return OpenAudioFile(path, stream_, context_); }

    ScratchDataFolders scratch_;
    TempFolder folder_;
    bool mayInteract_ = true;
    RecordingOpenContext context_{&mayInteract_};
    SoundStreamRef stream_;
};

TEST_F(AudioOpen, ChoosesTheReaderByTheExtensionInAnyCase) {
    const WideString path = folder_.Path(L"song.WAV");
    {
        const SoundWriterRef writer = CreateWavWriter(16, path, 1, 8000);
        writer->Write(Samples{0.5F, -0.5F}.data(), 2);
        ASSERT_TRUE(writer->Finish());
    }
    EXPECT_EQ(Open(path), TaskResult::Done);
    EXPECT_EQ(stream_->GetLength(), 2);
    EXPECT_EQ(context_.shown, StringList());
    EXPECT_TRUE(mayInteract_);
}

TEST_F(AudioOpen, AHeaderlessFileAsksOnceAndACancelEndsTheOpen) {
    const WideString path = Write(L"a.raw", "\0\x40\0\xC0"s);
    context_.answer = false;
    EXPECT_EQ(Open(path), TaskResult::Cancelled);
    EXPECT_EQ(context_.asked, StringList{L"RawAudio"});
    context_.answer = true;
    EXPECT_EQ(Open(path), TaskResult::Done);
    EXPECT_EQ(context_.asked.size(), 1u);
    // The question used up the one chance to tell the user something.
    mayInteract_ = true;
    EXPECT_EQ(Open(Write(L"b.vox", "")), TaskResult::Done);
    EXPECT_EQ(context_.asked.back(), L"VoxAudio");
    EXPECT_EQ(Open(folder_.Path(L"missing.raw")), TaskResult::Failed);
    EXPECT_EQ(context_.shown, StringList());
}

// A file of a format that the program reads itself, found corrupt, is not handed on to decoders that would make
// noise of it; one that goes on past its damage opens and says so.
TEST_F(AudioOpen, KeepsDamagedFilesOfItsOwnFormats) {
    const ByteString header = "RIFF\x40\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x40\x1F\0\0\x80\x3E\0\0\2\0\x10\0"s;
    // A single Layer III frame, which is no stream.
    const ByteString mp3Frame = "\xFF\xFB\x90\0"s + ByteString(413, '\0');
    const std::vector<std::tuple<std::wstring_view, ByteString, std::wstring_view>> cases = {
        {L"a.wav", header + "LIST\4\0\0\0junk"s, L"omdat het corrupt is"},
        {L"a.wav", "RIFF"s, L"omdat het corrupt is"},
        {L"a.wav", "RIFX\0\0\0\0WAVE"s, L"omdat het corrupt is"},
        {L"a.mp3", mp3Frame, L"niet een echt layer-3 MPEG-bestand"},
        {L"b.mp3", ByteString(200 * 1024, '\xFF'), L"niet een echt layer-3 MPEG-bestand"},
    };
    for (const auto& [name, bytes, cause] : cases) {
        mayInteract_ = true;
        context_.shown.clear();
        EXPECT_EQ(Open(Write(name, bytes)), TaskResult::Failed) << WideToUtf8(name);
        EXPECT_TRUE(context_.tasks.empty()) << WideToUtf8(name);
        ASSERT_EQ(context_.shown.size(), 1u);
        EXPECT_NE(context_.shown[0].find(cause), WideString::npos) << WideToUtf8(context_.shown[0]);
    }

    mayInteract_ = true;
    EXPECT_EQ(Open(Write(L"b.wav", header + "data\x40\0\0\0\1\0\2\0"s)), TaskResult::Done);
    EXPECT_EQ(stream_->GetLength(), 2);
    EXPECT_TRUE(HasMetDamage(*stream_));
}

TEST_F(AudioOpen, NamesTheLikeliestCauseOnceAndLeavesNothingBehind) {
    const auto wav = [](uint16_t tag, uint16_t bits) {
        WaveFormat format = WaveFormat::Pcm(8000, 1, bits);
        format.tag = static_cast<WaveTag>(tag);
        const ByteString fmt(AsText(format.Serialize()));
        const ByteString body = "WAVEfmt "s + static_cast<char>(fmt.size()) + "\0\0\0"s + fmt + "data\2\0\0\0\0\0"s;
        return "RIFF"s + static_cast<char>(body.size()) + "\0\0\0"s + body;
    };
    const ByteString aiff =
        "FORM\0\0\0\x04"
        "AIFF"s;
    const std::vector<std::tuple<std::wstring_view, ByteString, std::wstring_view>> cases = {
        {L"a.aiff", aiff, L"omdat het corrupt is"},
        {L"a.au", ".snd", L"omdat het corrupt is"},
        {L"a.voc", "Creative", L"omdat het corrupt is"},
        {L"a.wav", wav(0x1234, 24), L"ondesteunt 24 of 32 bit samples"},
        {L"b.wav", wav(0x1234, 16), L"omdat het een onbekende codec gebruikt"},
        {L"a.mp3", "ID3", L"niet een echt layer-3 MPEG-bestand"},
        {L"a.ra", ".ra\xFD", L"niet wordt ondersteund door Varnelo"},
        {L"a.wma", "0&\xB2u", L"Digital Rights Management"},
        {L"a.xyz", "", L"niet wordt ondersteund"},
        {L"a.dct", "\3\0\x23\0\0\0\2\0\0\0"s + ByteString(8, '\0') + "\x11"s + ByteString(15, '\0') + "\x32",
         L"omdat het versleuteld is"},
        {L"a.moh", "MOH", L"omdat het corrupt is"},
        // A FLAC file that the program's reader found damaged went through the decoders, which failed too.
        {L"a.flac", "fLaC", L"Het decoderingsproces is mislukt"},
    };
    const auto leftovers = [] {
        StringList names;
        for (const FolderEntry& entry : ListFolder(UserTempFolder())) names.push_back(entry.name);
        return names;
    };
    const StringList before = leftovers();
    for (const auto& [name, bytes, cause] : cases) {
        mayInteract_ = true;
        context_.shown.clear();
        EXPECT_EQ(Open(Write(name, bytes)), TaskResult::Failed) << WideToUtf8(name);
        ASSERT_EQ(context_.shown.size(), 1u) << WideToUtf8(name);
        EXPECT_NE(context_.shown[0].find(cause), WideString::npos) << WideToUtf8(context_.shown[0]);
        EXPECT_FALSE(stream_->IsGood());
    }
    EXPECT_EQ(leftovers(), before);
    // A compressed format that no decoder could turn into a wave file points to the temporary folder, the file's
    // own format included.
    for (const auto& [missing, cause] : {std::pair(L"missing.au", L"Controleer of het bestaat"),
                                         std::pair(L"missing.flac", L"schrijftoegang tot de map \""),
                                         std::pair(L"missing.ogg", L"schrijftoegang tot de map \"")}) {
        mayInteract_ = true;
        context_.shown.clear();
        EXPECT_EQ(Open(folder_.Path(missing)), TaskResult::Failed);
        EXPECT_NE(context_.shown.at(0).find(cause), WideString::npos) << WideToUtf8(context_.shown.at(0));
    }
}

TEST_F(AudioOpen, MessagesPointToTheMakersPagesWhenThereAreAny) {
    // Without a web site the sentence that would give an address is left out.
    const WideString unnamed = Write(L"b.msv", "");
    EXPECT_EQ(Open(unnamed), TaskResult::Failed);
    EXPECT_EQ(context_.shown, StringList{L"Kan bestand \"" + unnamed +
                                         L"\" niet openen. Het is mogelijk dat u de Sony plug-in niet hebt "
                                         L"geïnstalleerd of dat uw recorder niet ondersteund wordt."});

    const ScopedMakerHosts hosts({.web = L"web.test"});
    const ByteString encrypted =
        "\3\0\x23\0\0\0\2\0\0\0"s + ByteString(8, '\0') + "\x11"s + ByteString(15, '\0') + "\x32";
    const std::vector<std::tuple<std::wstring_view, ByteString, std::wstring_view>> cases = {
        {L"a.xyz", "",
         L"Kan het bestand \"%s\" niet openen. Het is mogelijk dat dit bestandsformaat niet wordt ondersteund door "
         L"Varnelo. Zie \"https://web.test/formats.html\" voor meer informatie."},
        // The dictation player's address alone stands without quotes.
        {L"a.dct", encrypted,
         L"Kan bestand \"%s\" niet openen omdat het versleuteld is.\r\n\r\nDownload Dictalyn van "
         L"https://web.test/dictalyn.html om versleutelde bestanden te openen."},
        {L"a.msv", "",
         L"Kan bestand \"%s\" niet openen. Het is mogelijk dat u de Sony plug-in niet hebt geïnstalleerd of dat uw "
         L"recorder niet ondersteund wordt. Als u de plug-in niet hebt, kun u het downloaden van "
         L"\"https://web.test/sony-plugin.html\"."},
    };
    for (const auto& [name, bytes, text] : cases) {
        mayInteract_ = true;
        context_.shown.clear();
        const WideString path = Write(name, bytes);
        EXPECT_EQ(Open(path), TaskResult::Failed) << WideToUtf8(name);
        EXPECT_EQ(context_.shown, StringList{Format(text, path)});
    }
}

// A name longer than a decoder can take is not made, so no decoder writes to one cut short.
TEST_F(AudioOpen, ATemporaryFolderTooDeepForANameTriesNoDecoder) {
    const ScopedDataFolders deep({L"", L"", JoinPath(UserTempFolder(), WideString(250, L'd'))});
    context_.taskResult = TaskResult::Done;
    context_.decoded = "\0\x40\0\xC0"s;
    EXPECT_EQ(Open(Write(L"a.amr", "speech")), TaskResult::Failed);
    EXPECT_EQ(context_.tasks, StringList());
    EXPECT_EQ(context_.shown.size(), 1u);
}

TEST_F(AudioOpen, ADecodersHeaderlessOutputHasItsOwnFormatAndGoesWithTheStream) {
    WriteAudioFormatSettings(RawAudioSection, {.sampleRate = 22'050, .channels = 2, .codec = 7});
    context_.taskResult = TaskResult::Done;
    context_.decoded = "\0\x40\0\xC0"s;
    EXPECT_EQ(Open(Write(L"a.amr", "speech")), TaskResult::Done);
    EXPECT_EQ(stream_->SampleRate(), 8000);
    EXPECT_EQ(stream_->Channels(), 1);
    EXPECT_EQ(ReadFrames(stream_, 2), (Samples{16384 / 32767.0F, -16384 / 32767.0F}));
    stream_.Reset();
    EXPECT_FALSE(FileExists(JoinPath(UserTempFolder(), L"Temp1.wav")));
    EXPECT_EQ(ReadRawAudioSettings().codec, 7);

    // A leftover of a run that ended without cleaning up is taken again, not passed by.
    ASSERT_TRUE(WriteWholeFile(JoinPath(UserTempFolder(), L"Temp1.wav"), AsBytes("left over"s)));
    EXPECT_EQ(Open(Write(L"c.amr", "speech")), TaskResult::Done);
    EXPECT_FALSE(FileExists(JoinPath(UserTempFolder(), L"Temp2.wav")));
    EXPECT_EQ(stream_->GetLength(), 2);
    stream_.Reset();
    EXPECT_FALSE(FileExists(JoinPath(UserTempFolder(), L"Temp1.wav")));

    // Another process holds the first name: the open takes the next.
    FileLock other;
    ASSERT_TRUE(other.Acquire(JoinPath(UserTempFolder(), L"Temp1.wav")));
    EXPECT_EQ(Open(Write(L"b.amr", "speech")), TaskResult::Done);
    EXPECT_TRUE(FileExists(JoinPath(UserTempFolder(), L"Temp2.wav")));
    stream_.Reset();
    EXPECT_FALSE(FileExists(JoinPath(UserTempFolder(), L"Temp2.wav")));
}

TEST_F(AudioOpen, HandsWhatItCannotReadToTheRightDecoder) {
    const ByteString riff = "RIFF\4\0\0\0junk"s;
    const std::vector<std::tuple<std::wstring_view, ByteString, StringList, bool>> cases = {
        // The file, its contents, the decoding steps tried, and whether the user is told why it failed.
        {L"a.act", riff, {}, true},
        {L"b.act", "ACT!", {L"Bestand laden"}, true},
        {L"a.qcp", "RIFF", {L"QCP-bestand Laden"}, true},
        {L"a.voc",
         "\0\0\0\0\0\0_VOC_File and the rest of its header"s,
         {L"VOC-bestand laden", L"SOX-bestand laden"},
         true},
        // A FLAC file that the program's reader cannot read, damaged or not FLAC at all, goes on to the converter.
        {L"a.flac", "OggS\0\2", {L"SOX-bestand laden"}, true},
        {L"b.flac", "fLaC\x80\0\0\x22"s + ByteString(34, '\0'), {L"SOX-bestand laden"}, true},
        {L"a.wv", "wvpk", {L"WavPack-bestand laden"}, true},
        {L"a.ds2", "\3ds2", {L"DS2-bestand laden"}, true},
        {L"a.ac3", "\x0B\x77", {}, true},
        // A failed decoder of these formats has said what went wrong itself.
        {L"a.amr", "#!AMR", {L"AMR-bestand laden"}, false},
        {L"a.dart", "dart", {L"PC Dart-bestand laden"}, false},
    };
    for (const auto& [name, bytes, tasks, told] : cases) {
        mayInteract_ = true;
        context_.shown.clear();
        context_.tasks.clear();
        EXPECT_EQ(Open(Write(name, bytes)), TaskResult::Failed) << WideToUtf8(name);
        EXPECT_EQ(context_.tasks, tasks) << WideToUtf8(name);
        EXPECT_EQ(context_.shown.size(), told ? 1u : 0u) << WideToUtf8(name);
    }
    context_.taskResult = TaskResult::Cancelled;
    mayInteract_ = true;
    context_.shown.clear();
    EXPECT_EQ(Open(Write(L"c.act", "ACT!")), TaskResult::Cancelled);
    EXPECT_EQ(context_.shown, StringList());
}

// Only what may be sound of another kind goes on from the MP3 reader to the media framework: it searches other bytes
// for minutes.
TEST_F(AudioOpen, HandsOnlyWhatMayBeSoundFromTheMp3ReaderToTheMediaFramework) {
    const ByteString layerTwoFrame = "\xFF\xFD\x80\0"s + ByteString(413, '\0');  // 128 kbit/s at 44.1 kHz: 417 bytes
    const ByteString adtsFrame = "\xFF\xF1\x50\x80\x02\x9F\xFC"s + ByteString(13, '\0');  // 20 bytes
    std::mt19937 random(7);
    ByteString noise(262'144, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::vector<std::tuple<std::string_view, ByteString, bool>> cases = {
        {"0xFF bytes", ByteString(200 * 1024, '\xFF'), false},
        {"zeros", ByteString(4096, '\0'), false},
        {"noise", noise, false},
        {"one Layer II frame", layerTwoFrame + ByteString(100, '\0'), false},
        {"Layer II", ByteString(50, '\x55') + layerTwoFrame + layerTwoFrame, true},
        {"AAC in ADTS", adtsFrame + adtsFrame, true},
        {"a WAV", "RIFF\x40\0\0\0WAVE"s, true},
        {"an MP4", "\0\0\0 ftypM4A "s, true},
    };
    for (const auto& [what, bytes, expected] : cases) {
        EXPECT_EQ(MayHoldSoundOfAnotherKind(Write(L"x.mp3", bytes)), expected) << what;
    }
    EXPECT_FALSE(MayHoldSoundOfAnotherKind(folder_.Path(L"absent.mp3")));

    // A WAV that was given the wrong name still opens, through the media framework.
    const WideString path = folder_.Path(L"wave.mp3");
    {
        const SoundWriterRef writer = CreateWavWriter(16, path, 1, 8000);
        writer->Write(Samples(800, 0.25F).data(), 800);
        ASSERT_TRUE(writer->Finish());
    }
    EXPECT_EQ(Open(path), TaskResult::Done);
    EXPECT_EQ(stream_->GetLength(), 800);
}

TEST(AudioFileExtensions, AreTheOpensRowsWithoutAnEmptyOne) {
    const std::span<const std::wstring_view> extensions = GetAudioFileExtensions();
    for (const std::wstring_view extension : {L".moh", L".wav", L".ds2", L".opus", L".ac3", L".wma"}) {
        EXPECT_EQ(std::ranges::count(extensions, extension), 1) << WideToUtf8(extension);
    }
    EXPECT_TRUE(std::ranges::none_of(extensions, [](std::wstring_view e) { return e.size() < 2 || e[0] != L'.'; }));
}

}  // namespace
}  // namespace vesk
