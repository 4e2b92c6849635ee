#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_launcher.h"
#include "vesk/install/suite_options.h"
#include "vesk/install/suite_records.h"
#include "vesk/install/suite_shell.h"
#include "vesk/install/toast_notifications.h"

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
    // The keys it empties go with it, up to the extension's.
    EXPECT_FALSE(classes.Child(L"SystemFileAssociations\\.wav").Exists());
    EXPECT_TRUE(classes.Child(L"SystemFileAssociations").Exists());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

constexpr wchar_t Exe[] = L"C:\\Program Files\\Varnelo\\varnelo.exe";

constexpr SuiteFileType FileTypes[] = {
    {L"Varnelo", L"vnl"}, {L"Sonvale", L"svproj"}, {L"Disc", L"dwp", true}, {L"Sonvale", L""}};
constexpr SuiteShellVerb Verbs[] = {{L"Bewerk met Sonvale", L"Sonvale", L"Orvikeditsound", L"wav pdf"},
                                    {L"Leeg", L"Sonvale", L"", L"wav"}};

struct Registration {
    TempFolder programs;
    ScopedSuiteCatalogue catalogue{{{}, {}, FileTypes, Verbs}};
    ScopedSuiteShellFolders folders{{programs.Path(), programs.Path(), {}, {}, Exe}};
    SettingsKey classes{HKEY_CURRENT_USER, L"Software\\Classes"};
};

MakerServers Loopback() {
    MakerServers servers;
    servers.componentHost = L"127.0.0.1";
    return servers;
}

TEST(SuiteShellTest, WithoutAServerNothingIsClaimed) {
    const ScopedMakerServers none({});
    const Registration registration;
    RegisterSuiteIntegration();
    EXPECT_FALSE(registration.classes.Exists());
    EXPECT_TRUE(registration.programs.Names().empty());
}

TEST(SuiteShellTest, HandlersGoWhereNoProgramOpensAFileAndLeaveOnlyWhatWasOurs) {
    const ScopedMakerServers loopback(Loopback());
    const Registration registration;
    const SettingsKey& classes = registration.classes;
    // Another program opens .wav and has its own icon for it.
    classes.Child(L".wav").WriteString({}, L"Player.wav");
    classes.Child(L"Player.wav\\shell\\open\\command").WriteString({}, L"\"player.exe\" \"%1\"");
    classes.Child(L"Player.wav\\DefaultIcon").WriteString({}, L"player.exe,1");

    RegisterSuiteIntegration();

    const WideString own = SuiteExtFindCommand(Exe, L"Varnelo");
    EXPECT_EQ(classes.Child(L".vnl").ReadString({}), L"vnlfile");
    EXPECT_EQ(classes.Child(L"vnlfile\\shell\\open\\command").ReadString({}), own);
    EXPECT_EQ(classes.Child(L"vnlfile\\DefaultIcon").ReadString({}), L"%SystemRoot%\\system32\\shell32.dll,19");
    EXPECT_EQ(classes.Child(L"Player.wav\\shell\\open\\command").ReadString({}), L"\"player.exe\" \"%1\"");
    EXPECT_EQ(classes.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound\\command").ReadString({}),
              SuiteExtFindCommand(Exe, L"Sonvale"));
    // A document type without a verb opens by default.
    EXPECT_EQ(classes.Child(L"pdffile\\Shell").ReadString({}), L"open");
    EXPECT_FALSE(classes.Child(L".dwp").Exists());
    EXPECT_EQ(registration.programs.Names(), StringList{L"Orvik Software Suite"});

    UnregisterSuiteIntegration();

    EXPECT_FALSE(classes.Child(L"vnlfile\\shell\\open").Exists());
    EXPECT_FALSE(classes.Child(L"vnlfile\\DefaultIcon").Exists());
    EXPECT_EQ(classes.Child(L".vnl").ReadString({}), L"");
    EXPECT_FALSE(classes.Child(L"SystemFileAssociations\\.wav\\Shell\\Orvikeditsound").Exists());
    EXPECT_EQ(classes.Child(L"Player.wav\\DefaultIcon").ReadString({}), L"player.exe,1");
    EXPECT_EQ(classes.Child(L"Player.wav\\shell\\open\\command").ReadString({}), L"\"player.exe\" \"%1\"");
    EXPECT_TRUE(registration.programs.Names().empty());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(ToastTest, TextsAreEscapedWithoutCuttingAnEscape) {
    EXPECT_EQ(BuildToastXml(L"A & B <\"c'>", L"x"),
              L"<toast><visual><binding template='ToastGeneric'><text>A &amp; B &lt;&quot;c&apos;&gt;</text>"
              L"<text>x</text></binding></visual></toast>");
    const WideString cut = XmlEscapeToastText(WideString(257, L'a') + L"&");
    EXPECT_EQ(cut, WideString(257, L'a'));
}

TEST(ToastTest, TheActivatorKeepsItsClassIdAcrossInstallations) {
    RegisterToastActivator(L"C:\\P\\varnelo.exe");
    const WideString first = ToastActivatorClassId();
    ASSERT_EQ(first.size(), 36U);
    RegisterToastActivator(L"C:\\Q\\varnelo.exe");
    EXPECT_EQ(ToastActivatorClassId(), first);
    const SettingsKey server(HKEY_CURRENT_USER, Format(L"SOFTWARE\\Classes\\CLSID\\{%s}\\LocalServer32", first));
    EXPECT_EQ(server.ReadString({}), L"\"C:\\Q\\varnelo.exe\" -systemnotifyevent");
    UnregisterToastActivator();
    EXPECT_FALSE(server.Exists());
    // Under Wine the runtime is not there: nothing shows, nothing breaks.
    EXPECT_FALSE(ShowInstalledToast());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(SuiteRecordsTest, OffersNameMissingProgramsWithTheirPriorityAndAreRemovedWhole) {
    constexpr SuiteShellVerb Verbs[] = {{L"Bewerk met Sonvale", L"Sonvale", L"Orvikeditsound", L"wav mp3"},
                                        {L"Converteer met Convira", L"Convira", L"Orvikconvertsound", L"wav"},
                                        {L"Leeg", L"Convira", L"", L"wav"}};
    // A verb may have rows of its own places; a row without a verb offers nothing.
    constexpr SuiteMenuExtensions Extensions[] = {{L"Orvikeditsound", L"wav,mp3", 1.0F},
                                                  {L"Orvikconvertsound", L"wav", 0.9F},
                                                  {L"Orvikconvertsound", L"gif,tga", 0.7F},
                                                  {L"Orvikunknown", L"wav", 1.0F},
                                                  {L"", L"wav"}};
    const ScopedSuiteCatalogue catalogue({{}, {}, {}, Verbs, {}, Extensions});
    const SettingsKey extensions(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Suite\\Extensions");
    {
        const ScopedMakerServers none({});
        WriteSuiteOffers();
        EXPECT_FALSE(extensions.Exists());
    }
    const ScopedMakerServers loopback(Loopback());
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Sonvale").Create();
    WriteSuiteOffers();
    EXPECT_EQ(extensions.Child(L"wav").SubkeyNames(), StringList{L"Orvikconvertsound"});
    const SettingsKey offer = extensions.Child(L"wav\\Orvikconvertsound");
    EXPECT_EQ(offer.ReadString(L"Priority"), L"0.89999998");
    EXPECT_EQ(offer.ReadString(L"ExtApp"), L"Convira");
    EXPECT_EQ(offer.ReadString(L"Text"), L"Converteer met Convira");
    EXPECT_EQ(extensions.Child(L"tga\\Orvikconvertsound").ReadString(L"Priority"), L"0.69999999");
    extensions.Child(L"wav\\varnelo-open").WriteString(L"Text", L"Open met Varnelo");
    RemoveSuiteOffers();
    EXPECT_EQ(extensions.Child(L"wav").SubkeyNames(), StringList{L"varnelo-open"});
    EXPECT_TRUE(extensions.Child(L"gif").SubkeyNames().empty());
}

TEST(SuiteRecordsTest, TheBuiltInTablesAreWholeAndNameOnlyProgramsOfTheCatalogue) {
    const SuiteCatalogue catalogue = BuiltInSuiteCatalogue();
    ASSERT_EQ(catalogue.verbs.size(), 10U);
    EXPECT_EQ(catalogue.menuExtensions.size(), 11U);
    EXPECT_EQ(catalogue.fileTypes.size(), 15U);
    EXPECT_EQ(catalogue.shortcuts.size(), 19U);
    EXPECT_EQ(catalogue.products.size(), 50U);
    // The programs that "-extfind" can install.
    EXPECT_EQ(std::ranges::count_if(catalogue.products, &SuiteProduct::installsOnDemand), 34);
    // The launcher's tabs in their order, each with its number of recommended tasks; three rows name programs that are
    // not in the catalogue.
    ASSERT_EQ(catalogue.tasks.size(), 81U);
    EXPECT_EQ(SuiteCategories(catalogue), (StringList{L"Populair", L"Audio", L"Dictaat", L"Bedrijfs", L"Video",
                                                      L"Grafisch", L"Hulpprogramma's", L"Converters"}));
    const std::pair<const wchar_t*, int> perTab[] = {{L"Populair", 10},       {L"Audio", 26},    {L"Dictaat", 5},
                                                     {L"Bedrijfs", 8},        {L"Video", 8},     {L"Grafisch", 9},
                                                     {L"Hulpprogramma's", 9}, {L"Converters", 6}};
    for (const auto& [tab, count] : perTab) {
        EXPECT_EQ(std::ranges::count(catalogue.tasks, std::wstring_view(tab), &SuiteTask::category), count)
            << WideToUtf8(tab);
    }
    EXPECT_EQ(std::ranges::count_if(catalogue.tasks,
                                    [&](const SuiteTask& task) { return !catalogue.FindProductExactly(task.key); }),
              3);
    EXPECT_EQ(std::ranges::count_if(catalogue.products, &SuiteProduct::related), 6);
    for (const SuiteFileType& type : catalogue.fileTypes) {
        EXPECT_NE(catalogue.FindProductExactly(type.key), nullptr) << WideToUtf8(type.key);
    }
    for (const SuiteShortcut& shortcut : catalogue.shortcuts) {
        EXPECT_NE(catalogue.FindProductExactly(shortcut.key), nullptr) << WideToUtf8(shortcut.key);
    }
    for (const SuiteShellVerb& verb : catalogue.verbs) {
        EXPECT_NE(catalogue.FindProductExactly(verb.key), nullptr) << WideToUtf8(verb.key);
        EXPECT_TRUE(std::ranges::any_of(catalogue.menuExtensions, [&](const SuiteMenuExtensions& row) {
            return row.verbKey == verb.verbKey;
        })) << WideToUtf8(verb.verbKey);
    }
    for (const SuiteMenuExtensions& row : catalogue.menuExtensions) {
        EXPECT_TRUE(std::ranges::any_of(catalogue.verbs, [&](const SuiteShellVerb& verb) {
            return verb.verbKey == row.verbKey;
        })) << WideToUtf8(row.verbKey);
    }
}

}  // namespace
}  // namespace vesk
