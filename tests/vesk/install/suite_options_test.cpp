#include <gtest/gtest.h>

#include "vesk/core/data_folders.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_options.h"
#include "vesk/install/suite_shell.h"

namespace vesk {
namespace {

TEST(SuiteOptionsTest, AnExtFindKeyNeverLeavesTheMakersFoldersOrKeys) {
    for (const std::wstring_view key :
         {L"", L"..", L"..\\Windows", L"a/b", L"C:x", L"\"Sonvale", L"Son vale", L"Sonvale\"  -uninstall", L"x'y"}) {
        EXPECT_FALSE(IsSafeExtFindKey(key)) << WideToUtf8(key);
    }
    EXPECT_TRUE(IsSafeExtFindKey(L"Sonvale"));
    // A refused key does nothing, even with a file.
    HandleExtFind({L"varnelo.exe", L"-extfind", L"..\\..\\x", L"C:\\a.wav"});
}

TEST(SuiteOptionsTest, OnlyOurOwnVerbsOfInstalledProgramsAreRemoved) {
    constexpr SuiteShellVerb Verbs[] = {
        {L"Bewerk met Sonvale", L"Sonvale", L"Orvikeditsound", L"wav mp3"},
        {L"Leeg", L"Sonvale", L"", L"wav"},
        {L"Brand", L"Discwright", L"Orvikburn", L"iso"},
    };
    const ScopedSuiteCatalogue catalogue({{}, {}, {}, Verbs});
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Sonvale").Create();
    const SettingsKey classes(HKEY_CURRENT_USER, L"Software\\Classes");
    classes.Child(L".wav").WriteString({}, L"wavfile");
    classes.Child(L".mp3").WriteString({}, L"mp3file");
    classes.Child(L".iso").WriteString({}, L"isofile");
    const WideString own = SuiteExtFindCommand(JoinPath(ExecutableFolder(), L"varnelo.exe"), L"Sonvale");
    classes.Child(L"wavfile\\Shell\\Orvikeditsound\\command").WriteString({}, own);
    classes.Child(L"mp3file\\Shell\\Orvikeditsound\\command").WriteString({}, L"\"other.exe\" \"%L\"");
    classes.Child(L"isofile\\Shell\\Orvikburn\\command").WriteString({}, own);
    classes.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound").WriteString({}, L"Bewerk met Sonvale");

    RemoveVerbsOfInstalledPrograms();

    EXPECT_FALSE(classes.Child(L"wavfile\\Shell\\Orvikeditsound").Exists());
    EXPECT_TRUE(classes.Child(L"wavfile\\Shell").Exists());
    EXPECT_TRUE(classes.Child(L"mp3file\\Shell\\Orvikeditsound").Exists());
    // Discwright is not installed: its offer stays.
    EXPECT_TRUE(classes.Child(L"isofile\\Shell\\Orvikburn").Exists());
    EXPECT_FALSE(classes.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound").Exists());
    EXPECT_TRUE(classes.Child(L"SystemFileAssociations\\.wav\\Shell").Exists());
}

}  // namespace
}  // namespace vesk
