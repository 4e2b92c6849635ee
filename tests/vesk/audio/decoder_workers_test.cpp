/*
 * Tests how a sound file is handed to an external decoder program: which component serves an
 * extension, the command line it gets, and what the worker reports when the program fails, is
 * missing or is cancelled. Most worker tests put a recording program in place of the decoders and
 * steer it through an environment variable, then compare the logged command lines and the files
 * left behind. The last group runs the installed decoders over small files built in memory.
 * Throughout, Done means only that the program was run to its end; whether there is usable output
 * is judged by opening the file.
 */
#include "vesk/audio/codecs/decoder_workers.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/install_location.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

using namespace std::string_literals;

/// What lies in the folder, as one text; empty for an empty folder.
WideString FolderContents(const WideString& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    // A folder that does not exist gives the same empty text as an empty one.
    if (search == INVALID_HANDLE_VALUE) return {};
    WideString names;
    do {
        const std::wstring_view name = found.cFileName;
        // Every name is followed by a space, also the last, so an expected text needs that
        // trailing space too.
        if (name != L"." && name != L"..") names += WideString(name) + L" ";
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST(DecoderComponents, AreChosenByExtension) {
    // The component is found whatever the case of the extension, but IsSoxExtension compares
    // exactly: .MP3 and .mp3 share a component, and only the second counts as a Sox extension. The
    // whole extension has to match, so .amr-nb goes elsewhere than .amr.
    const struct {
        std::wstring_view extension;
        std::wstring_view component;
        bool converter;
    } cases[] = {
        {L".MP3", L"mp3el", false},     {L".mp3", L"mp3el", true},
        {L".voc", L"devoc", true},      {L".flac", L"soxdec", true},
        {L".Wv", L"wavpackdec", false}, {L".qcp", L"qcpdec", false},
        {L".amr", L"amrdec", false},    {L".amr-nb", L"soxdec", true},
        {L".M4B", L"aacdec7", false},   {L".rec", L"actdec", false},
        {L".xyz", L"", false},          {L".AU", L"", false},
        {L".dvs", L"dvsdec2", false},   {L"", L"", false},
    };
    for (const auto& [extension, component, converter] : cases) {
        EXPECT_EQ(GetDecoderComponentName(extension), component) << WideString(extension);
        EXPECT_EQ(IsSoxExtension(extension), converter) << WideString(extension);
    }
}

TEST(DecoderComponents, GuardMovesAwayFromLibrariesBesideTheFileOnWindows7Only) {
    const ScratchSettings settings;
    const TempFolder folder;
    // Only a folder where the program can be installed counts as the installer's.
    const TempFolder roots;
    const ScopedInstallFolderRoots installFolders(InstallFolderRoots{roots.Path(L"Program Files"), roots.Path()});
    const WideString installer = MachineInstallFolder();
    ASSERT_TRUE(CreateFolderPath(installer));
    SettingsKey::User(L"Settings").WriteString(L"InstallerPath", installer);
    const WideString audio = folder.Write(L"a.wav", "RIFF");
    // Its own subfolder holds no library, unlike the folder above it, which gets codec.dll on the
    // next line.
    const WideString plain = folder.Write(L"zonder/b.wav", "RIFF");
    folder.Write(L"codec.dll", "MZ");
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end. It must also leave the temporary folders before they are removed, since Windows does
    // not delete a directory that is current.
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    // The current directory after opening `file` from `current` on that system.
    auto currentAfterGuarding = [](const OsVersion& system, const WideString& current, const WideString& file) {
        // The pretended version lasts until the lambda returns, so each case sets its own.
        const ScopedOsVersion pretended(system);
        SetCurrentDirectoryW(current.c_str());
        GuardCodecFolder(file);
        wchar_t after[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, after);
        return WideString(after);
    };
    const OsVersion windows7{.major = 6, .minor = 1, .build = 7601};
    const OsVersion windows8{.major = 6, .minor = 2, .build = 9200};
    const OsVersion windows10{.major = 10, .build = 19045};
    // The directory changes only when three things hold together: the system is Windows 7, the
    // file's folder holds a library, and that folder is the current one, compared without regard
    // to case. Each later case breaks one of them and must leave the directory as it was.
    const struct {
        const char* what;
        OsVersion system;
        WideString current, file, expected;
    } cases[] = {
        {"libraries beside the file", windows7, folder.Path(), audio, installer},
        {"the folder named in other case", windows7, ToUpper(folder.Path()), audio, installer},
        {"no library in the folder", windows7, GetFolderPart(plain), plain, GetFolderPart(plain)},
        {"another current directory", windows7, GetFolderPart(plain), audio, GetFolderPart(plain)},
        {"Windows 8", windows8, folder.Path(), audio, folder.Path()},
        {"Windows 10", windows10, folder.Path(), audio, folder.Path()},
    };
    // Compared without regard to case, because one case sets the directory in capitals.
    for (const auto& test : cases) {
        EXPECT_TRUE(EqualsNoCase(currentAfterGuarding(test.system, test.current, test.file), test.expected))
            << test.what;
    }
    SetCurrentDirectoryW(before);
}

/// A stand-in program that records its command line in place of each decoder.
class DecoderWorkers : public ComponentTest {
protected:
    static WideString Quoted(std::wstring_view text) { return L"\"" + WideString(text) + L"\""; }
    /// The temporary folder holds this test's own folder, and nothing that a worker left.
    WideString OnlyTheTestsFolder() const { return GetFileNamePart(folder_.Path()) + L" "; }

    // Both names hold a space, and this one an ampersand, so an unquoted path would fall apart on
    // a command line. Nothing exists at the output path until a decoder writes there.
    const WideString source_ = folder_.Write(L"dit & dat.amr", "#!AMR\n");
    const WideString output_ = folder_.Path(L"uit map.raw");
};

TEST_F(DecoderWorkers, QuoteEveryPathOnTheirCommandLines) {
    // A started program inherits the environment, which is how the mode reaches it. The setting
    // has to outlive every decode in the test.
    const ScopedEnvironment silent(L"VARNELO_STANDIN_MODE", L"silent");
    for (std::wstring_view id : {L"amrdec", L"soxdec", L"wavpackdec", L"qcpdec", L"devoc"}) components_.UseStandIn(id);
    const WideString program = Quoted(TestComponents::StandInPath());
    const WideString plain = Format(L"%s %s %s", program, Quoted(source_), Quoted(output_));

    // A program that ends without writing anything leaves no output, and the opener goes on to its other decoders.
    EXPECT_EQ(DecodeAmr(task_, source_, output_), TaskResult::Done);
    EXPECT_EQ(DecodeWithSox(task_, source_, output_), TaskResult::Done);
    EXPECT_EQ(DecodeWavPack(task_, source_, output_), TaskResult::Done);
    EXPECT_FALSE(FileExists(output_));
    // These two choose the output path themselves and hand it back, where the three above write to
    // the path they are given.
    for (auto decode : {DecodeQcp, DecodeRcaVoc}) {
        WideString decoded;
        EXPECT_EQ(decode(task_, source_, decoded), TaskResult::Done);
        EXPECT_TRUE(decoded.ends_with(L".wav")) << decoded;
        EXPECT_FALSE(FileExists(decoded));
    }

    const StringList lines = LoggedLines();
    // One line per program started, in the order of the calls above: three with a given output,
    // then QCP and VOC. ASSERT keeps the indexing below within the list.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], plain);
    EXPECT_EQ(lines[1], plain);
    EXPECT_EQ(lines[2], plain);
    // The programs that take a copy of the file get one in the temporary folder, and it goes afterwards.
    EXPECT_TRUE(lines[3].starts_with(program + L" \"" + UserTempFolder())) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(L".tmp\"")) << lines[3];
    EXPECT_TRUE(lines[4].starts_with(program + L" -w \"" + UserTempFolder())) << lines[4];
    // Checked after all five runs, so neither a copy of the source nor an output may be left
    // behind.
    EXPECT_EQ(FolderContents(UserTempFolder()), OnlyTheTestsFolder());
    // The first text names the format after the file's extension, and the second is the file name
    // without its folder.
    EXPECT_EQ(task_.statusTexts.at(0), L"AMR-bestand decoderen");
    EXPECT_EQ(task_.statusTexts.at(1), L"dit & dat.amr");
}

// However the program ended, the worker is done and the opener judges what it wrote.
TEST_F(DecoderWorkers, LeaveTheOutputToTheOpenerHoweverTheProgramEnded) {
    components_.UseStandIn(L"amrdec");
    components_.UseStandIn(L"shndec");
    const WideString shorten = folder_.Write(L"a.shn", "x");
    // In both modes the program has written part of its output before it ends badly. The worker
    // neither deletes that part nor reports a failure.
    for (std::wstring_view mode : {L"crash", L"fail"}) {
        const ScopedEnvironment failing(L"VARNELO_STANDIN_MODE", mode);
        EXPECT_EQ(DecodeAmr(task_, source_, output_), TaskResult::Done) << WideString(mode);
        EXPECT_EQ(folder_.Read(L"uit map.raw"), "part") << WideString(mode);
        // Removed so that the next decoder has to write the file anew; otherwise the check after
        // it would read what this one left.
        ASSERT_TRUE(DeleteFileRetrying(output_));
        EXPECT_EQ(DecodeWithComponent(task_, shorten, output_), TaskResult::Done) << WideString(mode);
        EXPECT_EQ(folder_.Read(L"uit map.raw"), "part") << WideString(mode);
    }
    const ScopedEnvironment working(L"VARNELO_STANDIN_MODE", L"write");
    EXPECT_EQ(DecodeAmr(task_, source_, output_), TaskResult::Done);
    EXPECT_EQ(folder_.Read(L"uit map.raw"), "decoded 0");
}

/// Cancels once the work has waited that long.
class CancelLaterTask : public RecordingTask {
public:
    // The time runs from construction, not from the first wait, so the task should be made right
    // before the work starts.
    explicit CancelLaterTask(DWORD milliseconds) : deadline_(GetTickCount64() + milliseconds) {}

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        const ULONGLONG now = GetTickCount64();
        // Once the deadline has passed, the wait is 0 ms long but still takes place, so a program
        // that has already ended is reported as Done and not as cancelled.
        const DWORD left = now >= deadline_ ? 0 : DWORD(deadline_ - now);
        // With a deadline of 300 ms, a call at 250 ms that asks for 100 waits only 50. Should the
        // clock still stand just before the deadline afterwards, the call ends as TimedOut and the
        // next one cancels.
        if (PlainTaskContext::Wait(handles, std::min(left, milliseconds)) == WaitResult::Done) return WaitResult::Done;
        cancelled = GetTickCount64() >= deadline_;
        return cancelled ? WaitResult::Cancelled : WaitResult::TimedOut;
    }

private:
    ULONGLONG deadline_;
};

// A cancel ends the wait, not the program, which finishes its work on its own.
TEST_F(DecoderWorkers, LeaveTheProgramRunningWhenCancelled) {
    components_.UseStandIn(L"wavpackdec");
    const ScopedEnvironment late(L"VARNELO_STANDIN_MODE", L"late");
    CancelLaterTask task(300);
    EXPECT_EQ(DecodeWavPack(task, source_, output_), TaskResult::Cancelled);
    // The worker has already returned, yet the program is still there.
    EXPECT_EQ(CountProcesses(L"decoder_standin.exe"), 1);
    // Waits at most 100 * 100 ms = 10 seconds. The output is complete only after the program has
    // ended, and it must not still be writing when the test's folder is removed.
    for (int waited = 0; CountProcesses(L"decoder_standin.exe") > 0 && waited < 100; ++waited) Sleep(100);
    EXPECT_EQ(folder_.Read(L"uit map.raw"), "decoded 0");
}

TEST_F(DecoderWorkers, RunNothingWithoutTheirComponent) {
    components_.Remove(L"amrdec");
    EXPECT_EQ(DecodeAmr(task_, source_, output_), TaskResult::Failed);
    // The missing component is asked for once; when that brings nothing, the worker gives up with
    // a single error and starts no program.
    EXPECT_EQ(components_.updates, 1);
    EXPECT_TRUE(LoggedLines().empty());
    EXPECT_EQ(task_.errors.size(), 1u);
}

TEST_F(DecoderWorkers, ChooseTheCommandLineOfTheProgramByExtension) {
    const ScopedEnvironment silent(L"VARNELO_STANDIN_MODE", L"silent");
    for (std::wstring_view id : {L"oggdec", L"soxdec", L"alacconvert", L"shndec", L"mac", L"aacdec7"}) {
        components_.UseStandIn(id);
    }
    const WideString program = Quoted(TestComponents::StandInPath());
    const WideString out = Quoted(output_);
    // The program, then what comes before, between and after the two files.
    const struct {
        std::wstring_view name;
        std::wstring_view before;
        bool outputFirst;
        std::wstring_view between;
        std::wstring_view after;
    } cases[] = {
        {L"a.OGG", L" -o ", true, L" ", L""},  {L"a.flac", L" -d -o ", true, L" -F ", L""},
        {L"a.m4a", L" ", true, L" ", L""},     {L"a.caf", L" ", false, L" ", L""},
        {L"a.shn", L" -x ", false, L" ", L""}, {L"a.ape", L" ", false, L" ", L" -d"},
    };
    // The command is only built here, not run, so the log stays empty for the check further down.
    // For a.ape the parts give the program, the input, the output and then -d; for a.flac they
    // give -d -o, the output, -F and the input.
    for (const auto& [name, before, outputFirst, between, after] : cases) {
        const WideString source = folder_.Write(name, "x");
        const WideString in = Quoted(source);
        const DecoderCommand command = BuildDecoderCommand(task_, source, output_);
        const WideString files = outputFirst ? out + WideString(between) + in : in + WideString(between) + out;
        EXPECT_EQ(command.commandLine, program + WideString(before) + files + WideString(after)) << WideString(name);
    }

    // An MP4 file under a long path is decoded from a copy under a short one.
    const WideString deep = folder_.Write(WideString(190, L'x') + L".aac", "x");
    EXPECT_EQ(DecodeWithComponent(task_, deep, output_), TaskResult::Done);
    const StringList lines = LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The output keeps its own path; only the input is replaced by a copy in the temporary folder.
    EXPECT_TRUE(lines[0].starts_with(program + L" " + out + L" \"" + UserTempFolder())) << lines[0];
    EXPECT_EQ(FolderContents(UserTempFolder()), OnlyTheTestsFolder());
}

/// The user cancels just as the program ends.
class CancelOnFinishTask : public RecordingTask {
protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        const WaitResult result = PlainTaskContext::Wait(handles, milliseconds);
        // Set only after the wait is over and without changing its result. The worker still sees
        // Done from the wait, so it has to ask about a cancel once more before it reports its own
        // result.
        cancelled = true;
        return result;
    }
};

TEST_F(DecoderWorkers, EndCancelledWhenTheUserCancelledWhileTheProgramFinished) {
    components_.UseStandIn(L"shndec");
    const ScopedEnvironment working(L"VARNELO_STANDIN_MODE", L"write");
    CancelOnFinishTask task;
    EXPECT_EQ(DecodeWithComponent(task, folder_.Write(L"a.shn", "x"), output_), TaskResult::Cancelled);
    EXPECT_TRUE(FileExists(output_));  // The opener decides what becomes of it.
}

TEST_F(DecoderWorkers, SayWhenNoProgramServesTheExtension) {
    // .spx does have a component, which is taken away here, while .xyz has none at all. The two
    // failures must give different messages.
    components_.Remove(L"speexdec");
    EXPECT_EQ(DecodeWithComponent(task_, folder_.Write(L"a.xyz", "x"), output_), TaskResult::Failed);
    EXPECT_EQ(DecodeWithComponent(task_, folder_.Write(L"b.spx", "x"), output_), TaskResult::Failed);
    // Guards front and back, which may not be called on an empty list. The first error belongs to
    // .xyz and the last to .spx, by the order of the calls.
    ASSERT_GE(task_.errors.size(), 2u);
    EXPECT_NE(task_.errors.front().find(L"\".xyz\". Er is geen plug-in beschikbaar voor dit formaat"),
              WideString::npos);
    EXPECT_NE(task_.errors.back().find(L"U moet de plug-in zelf downloaden op"), WideString::npos);
    // The message names the program file, so the user knows what to look for.
    EXPECT_NE(task_.errors.back().find(L"speexdec.exe"), WideString::npos);
    // The status is shown even though no program is found, with the extension in capitals.
    EXPECT_EQ(task_.statusTexts.at(0), L"XYZ-bestand decoderen");
}

// The installed decoder program, over small files of known content.

ByteString BigEndian16(int16_t value) {
    // High byte first. The value is made unsigned before the shift, so a negative sample does not
    // drag its sign along.
    return {char(uint16_t(value) >> 8), char(value & 0xFF)};
}

ByteString BigEndian32(uint32_t value) {
    // The high half goes first, which makes all four bytes run from high to low.
    return BigEndian16(int16_t(value >> 16)) + BigEndian16(int16_t(value & 0xFFFF));
}

/// 16-bit linear PCM at 11,025 Hz, stereo.
ByteString SunAudio(const std::vector<int16_t>& samples) {
    // Six fields of four bytes make the header of 24 that the second field states as the data
    // offset. The size is in bytes, and an even number of samples is needed for whole stereo
    // frames.
    ByteString file = ".snd" + BigEndian32(24) + BigEndian32(uint32_t(samples.size() * 2)) + BigEndian32(3) +
                      BigEndian32(11025) + BigEndian32(2);
    for (const int16_t sample : samples) file += BigEndian16(sample);
    return file;
}

ByteString Little16(uint16_t value) {
    return {char(value & 0xFF), char(value >> 8)};
}

ByteString Little32(uint32_t value) {
    return Little16(uint16_t(value)) + Little16(uint16_t(value >> 16));
}

/// Variable-rate QCELP with packets of eighth rate: comfort noise of 160 samples each.
ByteString QcelpFile(int packets) {
    // The s suffix keeps the zero bytes inside these literals. The name is filled with zeros to 9
    // + 71 = 80 bytes.
    ByteString format = "\x01\x00"s + "\x41\x6D\x7F\x5E\x15\xB1\xD0\x11\xBA\x91\x00\x80\x5F\xB4\xB9\x7E"s +
                        Little16(2) + ("Qcelp 13K" + ByteString(71, '\0')) + Little16(14000) + Little16(35) +
                        Little16(160) + Little16(8000) + Little16(16) + Little32(5);
    // Pairs of a packet's size and its rate byte, filled up with zeros to eight pairs. The packets
    // below use {3, 1}: a rate byte of 1 and then three bytes of data.
    for (const auto& [size, rate] : {std::pair{34, 4}, {16, 3}, {7, 2}, {3, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}) {
        format += {char(size), char(rate)};
    }
    format += ByteString(20, '\0');
    ByteString data;
    // A fixed seed, so the same number of packets always gives the same file.
    std::minstd_rand random(7);
    for (int packet = 0; packet < packets; ++packet) {
        data += '\x01';
        for (int i = 0; i < 3; ++i) data += char(random() & 0x7F);
    }
    // The sizes are taken from the finished parts, so they follow when a part changes. All three
    // chunks have an even length, packets being four bytes each, so no padding byte is needed
    // between them.
    const ByteString body = "QLCMfmt "s + Little32(uint32_t(format.size())) + format + "vrat" + Little32(8) +
                            Little32(1) + Little32(uint32_t(packets)) + "data" + Little32(uint32_t(data.size())) + data;
    return "RIFF" + Little32(uint32_t(body.size())) + body;
}

// Adds nothing to its base but a name of its own for the tests. They put no recording program in
// place of the decoders.
class InstalledDecoder : public DecoderWorkers {};

TEST_F(InstalledDecoder, ConvertsSunAudioSampleExact) {
    std::vector<int16_t> samples;
    // The ramp passes 32,767 at i = 1,697, where 62,789 - 30,000 = 32,789 wraps to -32,747. So the
    // samples cover both signs and come close to both ends of the range.
    for (int i = 0; i < 2000; ++i) samples.push_back(int16_t(i * 37 - 30000));
    const WideString source = folder_.Write(L"klank.au", SunAudio(samples));
    const WideString output = folder_.Path(L"klank.wav");
    ASSERT_EQ(DecodeWithSox(task_, source, output), TaskResult::Done);
    const SoundStreamRef stream = OpenWavFile(output);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 11025);
    EXPECT_EQ(stream->Channels(), 2);
    const ByteString wav = folder_.Read(L"klank.wav");
    // 2,000 samples of two bytes after a header of 44 give 4,044. An extra chunk in the header
    // would shift the samples compared below.
    ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first in a WAV file. Both bytes are made unsigned first, because a
        // negative char would fill the upper bits with ones and spoil the result of the OR.
        ASSERT_EQ(int16_t(uint8_t(wav[44 + 2 * i]) | uint8_t(wav[45 + 2 * i]) << 8), samples[i]) << i;
    }
}

TEST_F(InstalledDecoder, DecodesQcelpBesideItsCopy) {
    WideString decoded;
    ASSERT_EQ(DecodeQcp(task_, folder_.Write(L"spraak.qcp", QcelpFile(50)), decoded), TaskResult::Done);
    EXPECT_TRUE(decoded.ends_with(L".wav"));
    const SoundStreamRef stream = OpenTemporaryWavFile(decoded);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 8000);
    // 50 packets of 160 samples are 8,000 frames, one second at this rate.
    EXPECT_EQ(stream->GetLength(), 50 * 160);
}

TEST_F(InstalledDecoder, SurvivesCutAndDamagedFiles) {
    std::vector<int16_t> samples(4000, 1000);
    const struct {
        std::wstring_view name;
        ByteString bytes;
    } files[] = {{L"a.au", SunAudio(samples)}, {L"b.qcp", QcelpFile(40)}};
    std::minstd_rand random(11);
    for (const auto& [name, whole] : files) {
        for (int trial = 0; trial < 12; ++trial) {
            // Even trials cut the file at a random length, which may be 0. Odd trials draw a
            // length as well but then take the whole file and overwrite up to 20 different bytes.
            ByteString bytes = whole.substr(0, random() % whole.size());
            if (trial % 2) {
                bytes = whole;
                for (int i = 0; i < 20; ++i) bytes[random() % bytes.size()] = char(random());
            }
            const WideString source = folder_.Write(name, bytes);
            // DecodeWithSox writes to this path, while DecodeQcp replaces it with the path it
            // chose, so the checks below look at the right file in both cases.
            WideString decoded = folder_.Path(L"uit.wav");
            const TaskResult result =
                name.ends_with(L".qcp") ? DecodeQcp(task_, source, decoded) : DecodeWithSox(task_, source, decoded);
            // Nothing cancels this task, so only Done and Failed can be right, and either is
            // accepted for a damaged file.
            ASSERT_NE(result, TaskResult::Cancelled);
            // Whatever the program made of the file, the output opens or is gone.
            if (result == TaskResult::Done && FileExists(decoded)) {
                EXPECT_TRUE(OpenTemporaryWavFile(decoded)->IsGood()) << WideString(name) << trial;
            } else {
                // Also reached after a failure, which therefore may not leave a partial output
                // behind.
                EXPECT_FALSE(FileExists(decoded)) << WideString(name) << trial;
            }
        }
    }
    // Holds after all 24 runs together: neither copies nor outputs of damaged files stay in the
    // temporary folder.
    EXPECT_EQ(FolderContents(UserTempFolder()), OnlyTheTestsFolder());
}

}  // namespace
}  // namespace vesk
