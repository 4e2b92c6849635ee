#include <gtest/gtest.h>

#include <thread>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/core/worker_thread.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/maker_servers.h"

namespace vesk {
namespace {

TEST(CrashReport, TheKindComesFromTheCodeAndSaysWhenMemoryWasShort) {
    EXPECT_EQ(CrashKind(EXCEPTION_ACCESS_VIOLATION, 500), L"AccessViolation");
    EXPECT_EQ(CrashKind(EXCEPTION_STACK_OVERFLOW, 199), L"StackOverflowLowHeap");
    EXPECT_EQ(CrashKind(0xC0000194, 500), L"PossibleDeadlock");
    EXPECT_EQ(CrashKind(EXCEPTION_BREAKPOINT, 500), L"");
}

/// The crash id as the thread that asks for it would report it.
WideString CrashIdOnThread(const std::function<void()>& prepare) {
    WideString id;
    std::thread([&] {
        prepare();
        id = FormatCrashId(L"AccessViolation", L"varnelo.exe");
    }).join();
    return id;
}

TEST(CrashReport, TheCrashIdNamesTheSystemTheModuleAndTheThread) {
    const ScopedOsVersion windows7(OsVersion{.major = 6, .minor = 1});
    EXPECT_EQ(CrashIdOnThread([] { SetThreadName("CRSH"); }), L"AccessViolation-Win61-varnelo.exe-CRSH");
    EXPECT_EQ(CrashIdOnThread([] {}), L"AccessViolation-Win61-varnelo.exe-Unknown");
    // A thread named after its id has no name worth reporting.
    EXPECT_EQ(CrashIdOnThread([] { SetThreadName({}); }), L"AccessViolation-Win61-varnelo.exe-");
    // An unknown code leaves the kind empty.
    EXPECT_TRUE(FormatCrashId({}, L"x.dll").starts_with(L"-Win61-x.dll-"));
    EXPECT_EQ(FormatCrashId(WideString(300, L'k'), L"x.dll").size(), 259u);
}

TEST(CrashReport, OnlyASystemThatCallsBackAfterAHangIsAskedTo) {
    EXPECT_FALSE(RegisterHangRecovery());  // Wine
    const ScopedOsVersion windows10(OsVersion{.major = 10, .build = 19045});
    EXPECT_TRUE(RegisterHangRecovery());
}

int cleanups = 0;

/// A hang that the system ends counts as an abnormal end; the report is offered only when it can go somewhere.
TEST(CrashReport, AHangEndedByTheSystemEndsTheRunAndOffersAReport) {
    const ScopedOsVersion windows10(OsVersion{.major = 10, .build = 19045});
    ASSERT_TRUE(RegisterHangRecovery());
    SetCrashCleanup([] { ++cleanups; });
    const auto checkAfterCrash = [] { return ReadSettingBool(sections::Settings, L"VersionCheckAfterCrash", false); };

    EXPECT_EQ(OnApplicationRecovery(nullptr), 0u);  // No dialog: there is no host to report to.
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(checkAfterCrash());

    WriteSettingBool(sections::Settings, L"VersionCheckAfterCrash", false);
    MakerServers servers;
    servers.crashReportHost = L"127.0.0.1";
    const ScopedMakerServers hosts(servers);
    bool offered = false;
    {
        const gui::ExpectDialog user(L"Informeer Ontwikkelingsteam", [&](DialogItems dialog) {
            gui::Screenshot(dialog.Handle(), L"hang_report");
            offered = dialog.Item(1002).GetText().starts_with(L"Meld Fout") &&
                      dialog.Item(1001).GetText().starts_with(L"Het spijt");
            gui::Click(dialog.Item(1004));
        });
        EXPECT_EQ(OnApplicationRecovery(nullptr), 0u);
    }
    EXPECT_TRUE(offered);
    EXPECT_EQ(cleanups, 2);
    EXPECT_TRUE(checkAfterCrash());
    SetCrashCleanup(nullptr);
}

}  // namespace
}  // namespace vesk
