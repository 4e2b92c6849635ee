/*
 * Checks how the program keeps its choices and what it learns from the machine: registry settings,
 * cached INI files, protected values, feature variants, Windows version and release date, and
 * registered components. Two memory routines, FastCopy and ZeroBlock128K, are tested here too. The
 * tests write real values and files, then read them back through the code under test. Scoped
 * fixtures such as ScratchSettings, ScopedOsVersion and TempFolder supply the state, so their
 * lifetime decides what a later line sees.
 */
#include "vesk/core/settings.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/components.h"
#include "vesk/core/date_time.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/ini_file.h"
#include "vesk/core/memory.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

TEST(Settings, ReadsLenientlyAndFallsBack) {
    const SettingsKey key = SettingsKey::User(sections::Settings);
    EXPECT_EQ(key.Path(), L"Software\\Orvik Software\\Varnelo\\Settings");
    // At 3000 characters the value is far longer than a small fixed buffer, so reading it back
    // whole shows that the reader goes by the stored length.
    const WideString longText(3000, L'é');
    ASSERT_TRUE(key.WriteString(L"long", longText) && key.WriteString(L"empty", L"") &&
                key.WriteString(L"mixed", L"12ab"));
    EXPECT_EQ(key.ReadString(L"long"), longText);
    // A number is read as far as its digits go: 12ab gives 12, and the fallback of 7 is not used.
    EXPECT_EQ(key.ReadInt(L"mixed", 7), 12);
    EXPECT_EQ(key.ReadInt(L"empty", 7), 7);
    EXPECT_TRUE(key.ReadBool(L"missing", true));
    EXPECT_EQ(key.ValueNames().size(), 3u);
    // User and machine settings have separate roots, so what was written for the user does not
    // show up here.
    EXPECT_FALSE(SettingsKey::Machine(sections::Settings).Exists());
    EXPECT_EQ(SettingsKey::User(L"").SubkeyNames(), StringList{L"Settings"});
    EXPECT_TRUE(key.DeleteTree());
    EXPECT_FALSE(key.Exists());
}

TEST(IniCache, WritesWhatChangedBackWhenItEnds) {
    const TempFolder folder;
    const WideString mail =
        folder.Write(L"mail.ini", "; old\r\n[Settings]\r\nSMTPServer = smtp.example\r\n\r\n[Leeg]\n");
    const WideString untouched = folder.Write(L"other.ini", "[A]\nB=C\n");
    const WideString fresh = folder.Path(L"fresh.ini");
    {
        // The cache lives in its own block because its destructor writes the changed files. Until
        // then fresh.ini does not exist on disk, as the last check in the block shows.
        IniCache cache;
        EXPECT_EQ(cache.Get(mail, L"Settings", L"SMTPServer"), L"smtp.example");
        EXPECT_EQ(cache.Get(untouched, L"A", L"B"), L"C");
        ASSERT_TRUE(cache.Set(mail, L"Settings", L"ReturnAddress", L"ik@example.nl"));
        ASSERT_TRUE(cache.Set(fresh, L"Een", L"x", WideString(300, L'y')));
        ASSERT_TRUE(cache.Set(fresh, L"Twee", L"z", L"1"));
        ASSERT_TRUE(cache.Use(fresh, [](IniFile& file) { file.AddSection(L"Drie"); }));
        EXPECT_FALSE(FileExists(fresh));
    }
    // Writing a file back normalises it: the comment line is gone, the blanks around the equals
    // sign are gone, line ends are CRLF and an empty line follows each section. The new key joins
    // its existing section.
    EXPECT_EQ(folder.Read(L"mail.ini"),
              "[Settings]\r\nSMTPServer=smtp.example\r\nReturnAddress=ik@example.nl\r\n\r\n[Leeg]\r\n\r\n");
    // Of the 300 characters 259 reach the file, so a long value is cut and the write still
    // succeeds.
    EXPECT_EQ(folder.Read(L"fresh.ini"),
              "[Een]\r\nx=" + ByteString(259, 'y') + "\r\n\r\n[Twee]\r\nz=1\r\n\r\n[Drie]\r\n\r\n");
    // This file was only read. Its bare LF line ends survive, which proves that it was not
    // rewritten.
    EXPECT_EQ(folder.Read(L"other.ini"), "[A]\nB=C\n");
}

TEST(IniCache, KeepsAChangeThatCouldNotBeWrittenAndRereadsWhatOthersChanged) {
    const TempFolder folder;
    const WideString path = folder.Write(L"mail.ini", "[S]\r\nk=1\r\n");
    IniCache cache;
    EXPECT_EQ(cache.Get(path, L"S", L"k"), L"1");
    // The file is replaced behind the cache's back. The new text also differs in length, not just
    // in the time of writing.
    folder.Write(L"mail.ini", "[S]\r\nk=22\r\n");
    EXPECT_EQ(cache.Get(path, L"S", L"k"), L"22");

    ASSERT_TRUE(cache.Set(path, L"S", L"k", L"3"));
    {
        // A share mode of 0 keeps everyone else from opening the file while this handle lives. The
        // save inside the block must therefore fail, and leaving the block lets go of the file.
        const UniqueKernelHandle held = CreateFileRetrying(path, GENERIC_READ, 0, OPEN_EXISTING);
        ASSERT_TRUE(held);
        ASSERT_TRUE(cache.Use(path, [](IniFile& file) {
            EXPECT_FALSE(file.Save());
            EXPECT_TRUE(file.IsDirty());
        }));
    }
    // The unsaved change wins over the file on disk, which still says 1. The file stayed dirty
    // after the failed save, so Flush tries again and now succeeds.
    EXPECT_EQ(cache.Get(path, L"S", L"k"), L"3");
    cache.Flush();
    EXPECT_EQ(folder.Read(L"mail.ini"), "[S]\r\nk=3\r\n\r\n");
}

TEST(Settings, ASecretIsNeverLeftInTheClear) {
    const SettingsKey key = SettingsKey::User(sections::Email);
    key.WriteString(L"Password", L"oud");
    // A plain value under the bare name is still accepted when no protected one exists.
    EXPECT_EQ(key.ReadProtected(L"Password"), L"oud");

    ASSERT_TRUE(key.WriteProtected(L"Password", L"geheim woord"));
    // Writing the protected form also removes the plain value. The protected one goes under the
    // same name with an underscore in front.
    EXPECT_EQ(key.ValueNames(), StringList{L"_Password"});
    const ByteBuffer stored = key.ReadBinary(L"_Password").value();
    // The stored form has as many bytes as the text has characters, 12 for "geheim woord".
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_NE(AsText(stored), "geheim woord");
    EXPECT_EQ(key.ReadProtected(L"Password"), L"geheim woord");

    // Now both forms exist side by side. Deleting by the bare name has to take both, or the old
    // secret would stay behind.
    key.WriteString(L"Password", L"oud");
    EXPECT_TRUE(key.DeleteValue(L"Password"));
    EXPECT_TRUE(key.ValueNames().empty());

    // From here on a fresh set of settings is in force. The same text now gives other bytes than
    // before, so the stored form depends on more than the text itself.
    const ScratchSettings otherInstallation;
    ASSERT_TRUE(key.WriteProtected(L"Password", L"geheim woord"));
    EXPECT_NE(key.ReadBinary(L"_Password"), stored);
}

TEST(Features, StoredChoicesMatchWholeKeys) {
    const WideString stored = L"VARNELONewbtnonG3ctVESKControloffFGEa";
    WriteSettingString(sections::Software, L"SVar", stored);
    EXPECT_TRUE(PickFeatureVariant(L"VARNELONewbtn") && PickFeatureVariant(L"FGEa"));
    EXPECT_FALSE(PickFeatureVariant(L"G3ch") || PickFeatureVariant(L"VESKControl"));
    // All four answers came from the stored text, so nothing was added to it.
    EXPECT_EQ(ReadSVar(), stored);

    // The stored VARNELONewbtn is a prefix of this key but not the whole key, so it must not
    // answer for it. A new choice is made and appended as the key plus on or off. The outcome is
    // not fixed, so the expected text is built from what was drawn.
    const bool drawn = PickFeatureVariant(L"VARNELONewbtn2");
    EXPECT_EQ(PickFeatureVariant(L"VARNELONewbtn2"), drawn);
    EXPECT_EQ(ReadSVar(), stored + (drawn ? L"VARNELONewbtn2on" : L"VARNELONewbtn2off"));
}

TEST(Features, EveryKeyIsFoundAgainAmongTheOthers) {
    // The list of features is included with a macro that turns every entry into a pick. The first
    // round may append choices. The second must find them all, although the keys stand in one text
    // without separators, or the text would grow.
    const auto pickAll = [] {
#define VESK_FEATURE(name, key) PickFeatureVariant(L##key);
#include "vesk/core/features.inc"
#undef VESK_FEATURE
        return ReadSVar();
    };
    const WideString first = pickAll();
    EXPECT_EQ(pickAll(), first);
}

TEST(SystemInfo, VersionTestsAreFalseUnderWine) {
    ScopedOsVersion os({.major = 10, .build = 19045});
    EXPECT_TRUE(IsWindows10OrLater() && IsWindows7OrLater());
    EXPECT_FALSE(IsWindows11OrLater());
    SettingsKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")
        .WriteString(L"DisplayVersion", L"22H2");
    // The release 22H2 becomes 22 * 100 + 9, as the second half year counts as month 9. Windows 11
    // still reports major version 10, so the build number, from 22000 up, tells it apart.
    EXPECT_EQ(WindowsReleaseId(), 2209);
    os->build = 22000;
    EXPECT_TRUE(IsWindows11OrLater());
    os->wine = true;
    // The build is still 22000, yet with wine set the tests for Vista and 11 fail, while the plain
    // comparison with 5.1 holds.
    EXPECT_FALSE(IsVistaOrLater() || IsWindows11OrLater());
    EXPECT_TRUE(IsWindowsVersionAtLeast(5, 1));
}

TEST(SystemInfo, ReadsSseAndSse2FromTheProcessorBeforeMain) {
    // Both come with every processor that runs 64-bit code.
    EXPECT_TRUE(CpuHasSse());
    EXPECT_TRUE(CpuHasSse2());
}

// Every length and alignment reaches each of the ways of copying: plain, a head then blocks then a tail, blocks alone.
TEST(FastCopy, CopiesEveryByteAndNoOther) {
    // Offsets 3 and 19 both lie 3 bytes past a 16 byte boundary, so a head of 13 bytes aligns
    // source and target together. Offsets 4 and 9 can never be aligned at once. The lengths 1023
    // and 1024 sit on either side of a round limit.
    const struct {
        size_t bytes;
        size_t from;
        size_t to;
    } cases[] = {{1023, 0, 0},   {1024, 0, 0}, {4096, 16, 32}, {4096, 3, 19},      {4096 + 77, 5, 5},
                 {1030, 15, 31}, {5000, 4, 9}, {0, 0, 0},      {2048 + 128, 0, 16}};
    std::vector<uint8_t> source(8192);
    // With i * 7 alone the pattern would repeat every 256 bytes, and a block copied from 256 bytes
    // off would go unseen. The second term shifts each such stretch by one.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 256);
    for (const auto& c : cases) {
        alignas(16) static std::array<uint8_t, 8192 + 64> target;
        target.fill(0xEE);
        // Rounds the start up to a multiple of 16 before adding the offset: an address ending in 8
        // gets 8 more, an aligned one gets (16 - 0) % 16 = 0.
        const uint8_t* from = source.data() + (16 - reinterpret_cast<uintptr_t>(source.data()) % 16) % 16 + c.from;
        EXPECT_EQ(FastCopy(target.data() + c.to, from, c.bytes), target.data() + c.to);
        EXPECT_TRUE(std::equal(from, from + c.bytes, target.data() + c.to)) << c.bytes << " " << c.from << " " << c.to;
        EXPECT_TRUE(std::all_of(target.begin(), target.begin() + c.to, [](uint8_t b) { return b == 0xEE; }));
        EXPECT_TRUE(std::all_of(target.begin() + c.to + c.bytes, target.end(), [](uint8_t b) { return b == 0xEE; }));
    }
    EXPECT_EQ(FastCopy(nullptr, source.data(), 4096), nullptr);
}

// Exactly the block is cleared, wherever it starts within 16 bytes.
TEST(ZeroBlock128K, ClearsTheBlockAndNothingBeside) {
    // The extra 64 bytes cover up to 15 for alignment and up to 15 for the start, and still leave
    // at least 34 bytes behind the block to check.
    std::vector<uint8_t> buffer(ZeroBlockSize + 64);
    const size_t aligned = (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    for (const size_t start : {size_t{0}, size_t{1}, size_t{7}, size_t{15}}) {
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xAB});
        uint8_t* block = buffer.data() + aligned + start;
        ZeroBlock128K(block);
        EXPECT_TRUE(std::all_of(block, block + ZeroBlockSize, [](uint8_t b) { return b == 0; })) << start;
        EXPECT_TRUE(std::all_of(buffer.data(), block, [](uint8_t b) { return b == 0xAB; })) << start;
        EXPECT_TRUE(std::all_of(block + ZeroBlockSize, buffer.data() + buffer.size(), [](uint8_t b) {
            return b == 0xAB;
        })) << start;
    }
}

TEST(SystemInfo, DatesTheReleaseOfWindows) {
    const SettingsKey current(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // A missing date becomes 0, which is formatted as no text, so it cannot pass for one of the
    // expected days.
    const auto releaseDay = [] { return FormatDateText(WindowsReleaseDate().value_or(0)); };
    ScopedOsVersion os({.major = 10, .build = 19045});
    current.WriteString(L"ReleaseId", L"1909");
    EXPECT_EQ(releaseDay(), L"2019-09-01");
    // ReleaseId still says 1909 here, so DisplayVersion takes precedence. H1 stands for month 4
    // and H2 for month 9.
    for (const auto& [display, day] : {std::pair(L"22H2", L"2022-09-01"), std::pair(L"21H1", L"2021-04-01")}) {
        current.WriteString(L"DisplayVersion", display);
        EXPECT_EQ(releaseDay(), day);
    }
    // Neither value: month 0 of 2000.
    ScratchSettings empty;
    EXPECT_EQ(releaseDay(), L"1999-12-01");
    os->major = 6;
    os->minor = 1;
    EXPECT_EQ(releaseDay(), L"2009-10-22");
    os->major = 11;
    // An unlisted major version gets the largest signed 32-bit value, later than any real release.
    // Wine is tested before the version, so it still gives a date with major at 11.
    EXPECT_EQ(WindowsReleaseDate(), 2'147'483'647);
    os->wine = true;
    EXPECT_EQ(releaseDay(), L"2001-10-25");
}

TEST(Components, AreFoundOnlyWhileTheirFileExists) {
    const TempFolder folder;
    // The registration names a file that is not there yet. The first call must fail with one
    // error. Once the file exists, even without content, the same registration is enough.
    SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Orvik Software\\Components\\coder")
        .WriteString(L"Path", folder.Path(L"c.exe"));
    RecordingTask task;
    EXPECT_EQ(EnsureComponent(task, L"coder"), std::nullopt);
    EXPECT_EQ(task.errors.size(), 1u);
    const WideString path = folder.Write(L"c.exe", "");
    EXPECT_EQ(EnsureComponent(task, L"coder"), path);
}

}  // namespace
}  // namespace vesk
