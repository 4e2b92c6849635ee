/*
 * Writes registry values and checks what DefaultBrowserKind and IsInternetExplorerAtLeast make of
 * them. The steps within a test build on the values left by earlier steps, so their order matters.
 * The first test has to start with no recorded choice and no http handler, or it would not see
 * None.
 */
#include <gtest/gtest.h>

#include "vesk/core/browser.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr wchar_t FileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html";

SettingsKey UserClasses(std::wstring_view key) {
    return SettingsKey(HKEY_CURRENT_USER, L"Software\\Classes").Child(key);
}

TEST(BrowserTest, TheKindComesFromTheUsersChoiceElseFromTheWebHandler) {
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::None);
    SettingsKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command")
        .WriteString({}, L"\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -osint -url \"%1\"");
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::Firefox);

    // The older record of the choice, as the system kept it before Vista and as it reads under Wine.
    SettingsKey(HKEY_CURRENT_USER, FileExts).WriteString(L"Progid", L"IE.HTTP");
    UserClasses(L"IE.HTTP\\shell\\open\\command").WriteString({}, L"\"C:\\Program Files\\iexplore.exe\" %1");
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::InternetExplorer);
    UserClasses(L"IE.HTTP\\shell\\open\\command").WriteString({}, L"\"C:\\Apps\\chrome.exe\" -- \"%1\"");
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::Chrome);

    // Later systems keep it elsewhere.
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    // UserChoice is not written yet, so the answer falls back to the machine's http command. The
    // older Progid still leads to chrome.exe but no longer counts.
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::Firefox);
    SettingsKey(HKEY_CURRENT_USER, FileExts).Child(L"UserChoice").WriteString(L"Progid", L"AppX4hxtad");
    UserClasses(L"AppX4hxtad\\shell\\open").WriteString(L"PackageId", L"Microsoft.MicrosoftEdge_44.19041");
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::LegacyEdge);
    UserClasses(L"AppX4hxtad\\shell\\open").DeleteValue(L"PackageId");
    UserClasses(L"AppX4hxtad\\shell\\open\\command").WriteString({}, L"\"C:\\Apps\\reader.exe\" \"%1\"");
    // With PackageId gone the command decides. A program that is no known browser gives Other, not
    // None.
    EXPECT_EQ(DefaultBrowserKind(), BrowserKind::Other);
}

TEST(BrowserTest, OnlyTheMajorNumberOfTheRecordedVersionCounts) {
    const SettingsKey explorer(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer");
    explorer.DeleteTree();
    EXPECT_FALSE(IsInternetExplorerAtLeast(10));
    explorer.WriteString(L"Version", L"9.11.19041.0");
    // The 11 after the dot must not count: 9.11 is version 9.
    EXPECT_FALSE(IsInternetExplorerAtLeast(10));
    EXPECT_TRUE(IsInternetExplorerAtLeast(9));
    // The service version, when there is one, says what really runs.
    explorer.WriteString(L"svcVersion", L"11.789.19041.0");
    // Version still says 9, so this 11 can only come from svcVersion.
    EXPECT_TRUE(IsInternetExplorerAtLeast(10));
    explorer.WriteString(L"svcVersion", L"10");
    // A number with no dot after it is read as well.
    EXPECT_TRUE(IsInternetExplorerAtLeast(10));
    EXPECT_FALSE(IsInternetExplorerAtLeast(11));
}

}  // namespace
}  // namespace vesk
