#include "app/start/single_instance.h"

#include <algorithm>
#include <cstring>

#include "app/frame/app_frame_window.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/product.h"
#include "vesk/net/cloud_storage.h"

namespace varnelo {
namespace {

constexpr wchar_t InstanceClass[] = L"OrvikSoftware_InstanceWindow";
constexpr wchar_t MutexName[] = L"Global\\VarneloStarting";
constexpr wchar_t PipeName[] = L"\\\\.\\pipe\\OrvikLSIVarnelo";
/// The instance window's extra bytes: room for one 32-bit value.
constexpr int InstanceWindowBytes = 4;

constexpr DWORD MutexPatience = 20'000;
constexpr DWORD PipePatience = 3000;

constexpr int32_t SlotCount = 128;
constexpr size_t SlotLength = MaxShortTextLength + 1;
constexpr size_t SlotBytes = SlotLength * sizeof(wchar_t);
constexpr size_t BlockBytes = sizeof SlotCount + SlotCount * SlotBytes;

constexpr size_t SlotOffset(int index) {
    return sizeof SlotCount + index * SlotBytes;
}

UniqueKernelHandle ConnectInstancePipe() {
    for (;;) {
        UniqueKernelHandle pipe(CreateFileW(PipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS,
                                            nullptr));
        if (pipe || GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(PipeName, NMPWAIT_USE_DEFAULT_WAIT))
            return pipe;
    }
}

void WriteProcessId(HANDLE pipe, DWORD processId) {
    const UniqueKernelHandle written(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {.hEvent = written.get()};
    if (WriteFile(pipe, &processId, sizeof processId, nullptr, &overlapped) || GetLastError() != ERROR_IO_PENDING) {
        return;
    }
    if (WaitForSingleObject(written.get(), PipePatience) != WAIT_OBJECT_0) CancelIo(pipe);
    DWORD count = 0;
    GetOverlappedResult(pipe, &overlapped, &count, TRUE);
}

/// A program of the suite that started us may be waiting to hear which process does the work.
void TellStarter(DWORD processId) {
    const UniqueKernelHandle pipe = ConnectInstancePipe();
    if (!pipe) return;
    // A pipe whose server has gone is not written to.
    if (PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, nullptr, nullptr)) WriteProcessId(pipe.get(), processId);
    FlushFileBuffers(pipe.get());
}

}  // namespace

StartupMutex::StartupMutex() {
    constexpr DWORD RetryTime = 50;
    DWORD budget = MutexPatience;
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, MutexName));
    // Another user's start holds it.
    for (; !mutex && GetLastError() == ERROR_ACCESS_DENIED && budget > RetryTime; budget -= RetryTime) {
        Sleep(RetryTime);
        mutex.reset(CreateMutexW(nullptr, FALSE, MutexName));
    }
    const DWORD outcome = mutex ? WaitForSingleObject(mutex.get(), budget) : WAIT_FAILED;
    if (outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED) held_ = std::move(mutex);
}

void StartupMutex::Release() {
    if (held_) ReleaseMutex(held_.get());
    held_.reset();
}

ByteBuffer PackArguments(const StringList& arguments) {
    ByteBuffer block(BlockBytes);
    const auto count = static_cast<int32_t>(std::min<size_t>(arguments.size(), SlotCount));
    std::memcpy(block.data(), &count, sizeof count);
    for (int index = 0; index < count; ++index) {
        const size_t length = std::min(arguments[index].size(), MaxShortTextLength);
        std::memcpy(&block[SlotOffset(index)], arguments[index].data(), length * sizeof(wchar_t));
    }
    return block;
}

std::optional<StringList> UnpackArguments(ByteSpan block) {
    if (block.size() != BlockBytes) return std::nullopt;
    int32_t count = 0;
    std::memcpy(&count, block.data(), sizeof count);
    if (count < 1 || count > SlotCount) return std::nullopt;

    StringList arguments;
    for (int index = 0; index < count; ++index) {
        wchar_t slot[SlotLength] = {};
        std::memcpy(slot, &block[SlotOffset(index)], MaxShortTextLength * sizeof(wchar_t));
        arguments.emplace_back(slot);
    }
    return arguments;
}

bool DispatchBrowserReturn(const StringList& arguments) {
    if (arguments.size() != 2 || !IsOwnSchemeUrl(arguments[1])) return false;
    UrlHandlerRegistry::Dispatch(arguments[1]);
    return true;
}

bool ForwardToRunningInstance(const StringList& arguments) {
    const HWND running = FindWindowW(InstanceClass, ProductName);
    if (!running) return false;
    if (DWORD process = 0; GetWindowThreadProcessId(running, &process) && process != 0) {
        TellStarter(process);
        AllowSetForegroundWindow(process);
    }
    ByteBuffer block = PackArguments(arguments);
    COPYDATASTRUCT data = {0, static_cast<DWORD>(block.size()), block.data()};
    // This start ends whatever the running copy answers: two copies would share one session folder, and the clean
    // close of one would empty it of the other's automatic saves.
    NativeWindow(running).Send(WM_COPYDATA, 0, &data);
    return true;
}

bool CloseRunningInstances() {
    constexpr int Rounds = 18;
    constexpr DWORD RoundTime = 300;
    constexpr DWORD TimeToExit = 500;
    for (int round = 0; round < Rounds; ++round) {
        HWND running = FindWindowW(InstanceClass, ProductName);
        if (!running) running = FindWindowW(InstanceChainClass, ProductName);
        if (!running) {
            if (round == 0) return true;
            break;
        }
        // The instance window names its main window in its user data; the close goes to both.
        if (const auto mainWindow = reinterpret_cast<HWND>(GetWindowLongPtrW(running, GWLP_USERDATA))) {
            PostMessageW(mainWindow, CloseFrameMessage, 0, 0);
            PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        }
        PostMessageW(running, CloseFrameMessage, 0, 0);
        PostMessageW(running, WM_CLOSE, 0, 0);
        Sleep(RoundTime);
    }
    Sleep(TimeToExit);
    return true;
}

InstanceWindow::InstanceWindow(HWND mainWindow, Receiver receiver)
    : mainWindow_(mainWindow),
      receiver_(std::move(receiver)),
      window_(
          InstanceClass, ProductName, HiddenWindow::Kind::TopLevel,
          [this](UINT message, WPARAM wParam, LPARAM lParam) { return OnMessage(message, wParam, lParam); },
          InstanceWindowBytes) {
    // A start from a less trusted process must get through too. Windows XP has no such filter.
    constexpr DWORD Admit = 1;
    const DynamicLibrary user = DynamicLibrary::System(L"user32.dll");
    if (const auto changeFilter = user.Find<BOOL WINAPI(UINT, DWORD)>("ChangeWindowMessageFilter")) {
        changeFilter(WM_COPYDATA, Admit);
    }
    SetMainWindow(mainWindow);
}

void InstanceWindow::SetMainWindow(HWND mainWindow) {
    mainWindow_ = mainWindow;
    SetWindowLongPtrW(window_.Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mainWindow_));
}

std::optional<LRESULT> InstanceWindow::OnMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_COPYDATA) return std::nullopt;
    // Before the main window exists, or once it has gone, nothing would open them: dropped.
    if (!mainWindow_ || !IsWindow(mainWindow_)) return 0;

    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const std::optional<StringList> arguments =
        UnpackArguments({static_cast<const uint8_t*>(data.lpData), data.cbData});
    if (arguments) later_.Post([this, arguments] { receiver_(*arguments); });
    return arguments.has_value();
}

}  // namespace varnelo
