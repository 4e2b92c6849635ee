#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/related_programs.h"

namespace vesk {
namespace {

constexpr SuiteProduct Products[] = {
    {L"Varnelo", L"Varnelo", L"varnelosetup", L"viruruzi", 0, L"Noten."},
    {L"R0", L"R0", L"r0setup", L"r0", 0, L"", true},
    {L"R1", L"R1", L"r1setup", L"+r1", 0, L"", true},
    {L"Other", L"Other", L"osetup", L"o", 0, L""},
    {L"R2", L"R2", L"r2setup", L"r2", 0, L"", true},
    {L"R3", L"R3", L"r3setup", L"r3", 0, L"", true},
    {L"R4", L"R4", L"r4setup", L"r4", 0, L"", true},
    {L"R5", L"R5", L"r5setup", L"r5", 0, L"", true},
};

void Install(std::wstring_view key) {
    SettingsKey(HKEY_CURRENT_USER, Format(L"Software\\Orvik Software\\%s\\Settings", key)).Create();
}

TEST(RelatedProgramsTest, AtMostFourMissingProgramsAreOfferedAndOnlyWhenTheyCanBeFetched) {
    const ScopedSuiteCatalogue catalogue({Products});
    {
        const ScopedMakerServers none({});
        EXPECT_TRUE(OfferedRelatedPrograms().empty());
        // The help menu's count asks only what is installed.
        EXPECT_EQ(CountMissingRelatedPrograms(), 4);
    }
    MakerServers servers;
    servers.componentHost = L"127.0.0.1";
    const ScopedMakerServers loopback(servers);
    EXPECT_EQ(RelatedPrograms().size(), 6U);
    EXPECT_EQ(OfferedRelatedPrograms(), (std::vector<size_t>{0, 1, 2, 3}));
    for (const wchar_t* key : {L"R0", L"R1", L"R2", L"R3"}) Install(key);
    // With the first four installed, the fifth and sixth rows are offered.
    EXPECT_EQ(OfferedRelatedPrograms(), (std::vector<size_t>{4, 5}));
    EXPECT_EQ(CountMissingRelatedPrograms(), 2);
}

TEST(RelatedProgramsTest, TheBackgroundArgumentIsReadAsHexadecimalUpToTheFirstOtherCharacter) {
    constexpr std::pair<std::wstring_view, uint32_t> Cases[] = {{L"5", 5},  {L"30", 0x30}, {L"aF", 0xAF}, {L"3z9", 3},
                                                                {L"x5", 0}, {L"", 0},      {L"0", 0}};
    for (const auto& [argument, mask] : Cases) {
        EXPECT_EQ(ParseRelatedMask(argument), mask) << WideToUtf8(argument);
    }
    EXPECT_EQ(RunRelatedInstall(L"0"), 0);
    EXPECT_EQ(RunRelatedInstall(L"g1"), 0);
}

/// Polls for a top-level window, hidden or not, for up to ten seconds.
HWND AwaitWindow(const wchar_t* className, const wchar_t* title) {
    for (int i = 0; i < 100; ++i) {
        if (const HWND window = FindWindowW(className, title)) return window;
        Sleep(100);
    }
    return nullptr;
}

// The background process waits hours between its reminders; an installation must be able to find and close it, and
// with it the list of programs that it shows on a thread of its own.
TEST(RelatedProgramsTest, TheBackgroundInstallCanBeFoundAndClosedByAnInstaller) {
    const ScopedSuiteCatalogue catalogue({Products});
    Install(L"R0");
    bool found = false;
    bool listed = false;
    std::thread installer([&] {
        const HWND chain = AwaitWindow(InstanceChainClass, ProductName);
        found = chain != nullptr;
        const HWND tray = chain ? reinterpret_cast<HWND>(GetWindowLongPtrW(chain, GWLP_USERDATA))
                                : AwaitWindow(nullptr, L"Related Install Tray");
        constexpr UINT TrayMessage = WM_APP + 0x67;
        PostMessageW(tray, TrayMessage, 24, NIN_BALLOONUSERCLICK);  // a click on the reminder
        const HWND list = AwaitWindow(nullptr, L"Optionele Programma's en Extra's");
        listed = list != nullptr;
        if (list) {
            Sleep(500);
            gui::Screenshot(list, L"try-related-programs");
        }
        if (chain) {
            PostMessageW(chain, WM_CLOSE, 0, 0);
        } else {
            PostMessageW(tray, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_EQ(RunRelatedInstall(L"1"), 0);
    installer.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(listed);
    EXPECT_EQ(FindWindowW(nullptr, L"Optionele Programma's en Extra's"), nullptr);
    EXPECT_EQ(FindWindowW(InstanceChainClass, ProductName), nullptr);
}

}  // namespace
}  // namespace vesk
