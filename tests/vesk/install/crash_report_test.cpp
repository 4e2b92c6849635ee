#include <gtest/gtest.h>

#include <thread>

#include "vesk/core/format.h"
#include "vesk/core/system_info.h"
#include "vesk/core/worker_thread.h"
#include "vesk/install/crash_report.h"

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

}  // namespace
}  // namespace vesk
