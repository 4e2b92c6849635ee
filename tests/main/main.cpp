// The entry point of every test program. A crash or a hang ends the run and names the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "vesk/core/system_info.h"
#include "vesk/core/unique_handle.h"

namespace {

constexpr ULONGLONG TestTimeLimitMs = 180'000;
constexpr int MaxStackFrames = 48;
constexpr UINT AbnormalExitCode = 3;

// Set on the test thread and read by the watcher and the crash handlers, hence atomic. It is null
// until the first test starts and is not cleared when a test ends, so a crash between two tests
// names the earlier one.
std::atomic<const testing::TestInfo*> runningTest = nullptr;
// Counts from static initialisation, so that a hang before the first test is caught as well.
std::atomic<ULONGLONG> deadline = GetTickCount64() + TestTimeLimitMs;

class RunningTestTracker : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        runningTest = &test;
        deadline = GetTickCount64() + TestTimeLimitMs;
    }
};

// scripts/wine turns these lines into function names and line numbers.
void PrintCallStack() {
    std::array<void*, MaxStackFrames> frames{};
    const USHORT count = CaptureStackBackTrace(0, frames.size(), frames.data(), nullptr);
    for (USHORT i = 0; i < count; ++i) std::fprintf(stderr, "stack frame %p\n", frames[i]);
}

// TerminateProcess skips destructors and exit handlers, which could fault or block in a broken
// process. _Exit satisfies [[noreturn]], since TerminateProcess is not declared so.
[[noreturn]] void EndRun(const char* reason) {
    const testing::TestInfo* test = runningTest;
    std::fflush(stdout);
    std::fprintf(stderr, "[  FAILED  ] %s.%s: %s\n", test ? test->test_suite_name() : "(start-up)",
                 test ? test->name() : "", reason);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), AbnormalExitCode);
    std::_Exit(AbnormalExitCode);
}

// The faulting address goes out as the first frame, because the trace after it begins inside the
// handler.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* crash) {
    std::fprintf(stderr, "exception 0x%08lx\nstack frame %p\n", crash->ExceptionRecord->ExceptionCode,
                 crash->ExceptionRecord->ExceptionAddress);
    PrintCallStack();
    EndRun("crashed");
}

// The sanitiser's traps are caught first, because Wine swallows what is raised inside a window procedure.
LONG WINAPI OnFirstChance(EXCEPTION_POINTERS* crash) {
    const DWORD code = crash->ExceptionRecord->ExceptionCode;
    const bool isTrap = code == EXCEPTION_ILLEGAL_INSTRUCTION || code == EXCEPTION_STACK_OVERFLOW;
    MEMORY_BASIC_INFORMATION where{};
    VirtualQuery(crash->ExceptionRecord->ExceptionAddress, &where, sizeof where);
    // An access violation counts only when the faulting instruction lies in the program's own
    // image, whose allocation base is its module handle. One inside a DLL is left to the handlers
    // there, and reaches OnCrash through the unhandled filter if none takes it.
    const bool isOwnFault = code == EXCEPTION_ACCESS_VIOLATION && where.AllocationBase == GetModuleHandleW(nullptr);
    return isTrap || isOwnFault ? OnCrash(crash) : EXCEPTION_CONTINUE_SEARCH;
}

// std::abort runs this on the thread that called it, so the trace leads back to the caller, such
// as Fail in the checked heap.
void OnAbort(int) {
    PrintCallStack();
    EndRun("aborted");
}

// Must run on another thread than the one it names, which is left suspended because EndRun
// follows.
void PrintCallStackOf(DWORD threadId) {
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threadId);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    SuspendThread(thread);
    // SuspendThread can return before the thread has stopped; GetThreadContext waits for that. It
    // also fails when OpenThread gave no handle, and the trace is then left out.
    if (!GetThreadContext(thread, &context)) return;
    for (int frame = 0; frame < MaxStackFrames && context.Rip != 0; ++frame) {
        std::fprintf(stderr, "stack frame %p\n", reinterpret_cast<void*>(context.Rip));
        DWORD64 imageBase = 0;
        if (RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr)) {
            void* handlerData = nullptr;
            DWORD64 establisherFrame = 0;
            // Turns the context into the caller's, so the next round prints the return address.
            RtlVirtualUnwind(0, imageBase, context.Rip, function, &context, &handlerData, &establisherFrame, nullptr);
        } else {  // A leaf has nothing on the stack but its return address.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += sizeof context.Rip;
        }
    }
}

// The windows are described without a message to them: their thread is the one that hangs.
BOOL CALLBACK DescribeWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    std::array<wchar_t, 128> title{};
    std::array<wchar_t, 64> className{};
    InternalGetWindowText(window, title.data(), static_cast<int>(title.size()));
    GetClassNameW(window, className.data(), static_cast<int>(className.size()));
    RECT rect{};
    GetWindowRect(window, &rect);
    std::fprintf(stderr, "  window %p \"%ls\" of class %ls at %ld, %ld, %ld x %ld%s%s, owned by %p\n",
                 static_cast<void*>(window), title.data(), className.data(), rect.left, rect.top,
                 rect.right - rect.left, rect.bottom - rect.top, IsWindowEnabled(window) ? "" : ", disabled",
                 window == GetForegroundWindow() ? ", in front" : "", static_cast<void*>(GetWindow(window, GW_OWNER)));
    return TRUE;
}

// Top to bottom, as they lie on the screen.
void PrintVisibleWindows() {
    std::fprintf(stderr, "The visible windows of the test:\n");
    EnumWindows(DescribeWindow, 0);
}

/// As a 24-bit BMP: the test program links no image codecs.
bool SaveScreen(const std::wstring& path) {
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // A positive height stores the rows from bottom to top, in memory as in the file, so the bits
    // can be written unchanged.
    BITMAPINFOHEADER header{.biSize = sizeof(BITMAPINFOHEADER),
                            .biWidth = width,
                            .biHeight = height,
                            .biPlanes = 1,
                            .biBitCount = 24,
                            .biCompression = BI_RGB};
    // Rows are padded to whole 32-bit words.
    const auto size = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    const vesk::UniqueDC screen(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    void* bits = nullptr;
    const vesk::UniqueBitmap bitmap(
        CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    const vesk::UniqueDC memory(CreateCompatibleDC(screen.get()));
    if (!bitmap || !memory) return false;
    // The memory DC is declared after the bitmap and so is destroyed first: GDI does not delete a
    // bitmap that is still selected into a DC.
    SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), GetSystemMetrics(SM_XVIRTUALSCREEN),
           GetSystemMetrics(SM_YVIRTUALSCREEN), SRCCOPY);
    // GDI may still hold the copy in its batch, while the bits are read straight from memory
    // below.
    GdiFlush();
    // At 1366 x 768 a row of 4098 bytes is padded to 4100, which makes 3,148,800 bytes of pixels;
    // with 14 + 40 bytes of headers bfSize is 3,148,854.
    const BITMAPFILEHEADER file{.bfType = 0x4D42,  // "BM"
                                .bfSize = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + size),
                                .bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof header};
    const vesk::UniqueKernelHandle out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return out && WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
           WriteFile(out.get(), &header, sizeof header, &written, nullptr) &&
           WriteFile(out.get(), bits, size, &written, nullptr);
}

// Into the folder for the tests' pictures when one is named, else into build/ under the working folder.
void SaveScreenOfHang() {
    const testing::TestInfo* test = runningTest;
    const wchar_t* const folder = _wgetenv(L"VARNELO_SCREENSHOTS");
    std::wstring path = folder ? folder : L"build";
    path += L"/hung-";
    if (test) {
        // A slash, as in the names of parameterised tests, would be taken for a folder:
        // Sizes/Draw.Fits/0 becomes hung-Sizes_Draw.Fits_0.bmp.
        for (const char* part : {test->test_suite_name(), ".", test->name()}) {
            for (; *part; ++part) path += *part == '/' ? L'_' : static_cast<wchar_t>(*part);
        }
    }
    path += L".bmp";
    if (SaveScreen(path)) std::fprintf(stderr, "The screen as it was is in %ls\n", path.c_str());
}

// Reads the deadline anew every half second, as each test that starts moves it on.
void WatchForHangs(DWORD testThreadId) {
    while (GetTickCount64() < deadline) Sleep(500);
    // The stack comes last because it suspends the test thread, which may hold a lock, such as the
    // heap's, that the listing and the picture need.
    PrintVisibleWindows();
    SaveScreenOfHang();
    PrintCallStackOf(testThreadId);
    EndRun("hung");
}

}  // namespace

/// VARNELO_WINDOWS=10 gives the tests the answers of Windows 10 instead of Wine's, to show the look that users get.
std::optional<vesk::ScopedOsVersion> PretendedSystem() {
    constexpr int Windows10Build = 19045;
    const wchar_t* const wanted = _wgetenv(L"VARNELO_WINDOWS");
    if (!wanted || std::wstring_view(wanted) != L"10") return std::nullopt;
    return std::optional<vesk::ScopedOsVersion>(std::in_place, vesk::OsVersion{.major = 10, .build = Windows10Build});
}

int wmain(int argc, wchar_t** argv) {
    // Without this an error box could wait for a click and turn a crash into a hang.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Keeps 64 KB of this thread's stack free for the handlers, which run on the same stack after
    // an overflow.
    ULONG roomToReportOverflow = 64 * 1024;
    SetThreadStackGuarantee(&roomToReportOverflow);
    AddVectoredExceptionHandler(0, OnFirstChance);
    SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
    // The id is taken here, on the test thread; inside WatchForHangs it would be the watcher's
    // own.
    std::thread(WatchForHangs, GetCurrentThreadId()).detach();

    testing::InitGoogleTest(&argc, argv);
    // The listener list takes ownership and deletes the tracker.
    testing::UnitTest::GetInstance()->listeners().Append(new RunningTestTracker);
    // Has to live until the tests have run, though nothing reads it.
    const auto system = PretendedSystem();
    return RUN_ALL_TESTS();
}
