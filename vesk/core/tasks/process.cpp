#include "vesk/core/process.h"

#include <sddl.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vesk {
namespace {

constexpr UINT TerminatedExitCode = 1;
constexpr size_t MaxSingleTransfer = size_t{1} << 24;

DWORD TransferSize(size_t size) {
    return static_cast<DWORD>(std::min(size, MaxSingleTransfer));
}

STARTUPINFOW Startup(int showCommand) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    return startup;
}

UniqueKernelHandle StartProcess(WideString commandLine, STARTUPINFOW startup) {
    const bool inheritsHandles = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
    const DWORD console = startup.wShowWindow == SW_HIDE ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritsHandles, console, nullptr, nullptr,
                        &startup, &started)) {
        return {};
    }
    const UniqueKernelHandle thread(started.hThread);
    return UniqueKernelHandle(started.hProcess);
}

struct PipeEnds {
    UniqueKernelHandle read;
    UniqueKernelHandle write;

    /// Only the child's end is inherited. A size of 0 asks for no pipe.
    bool Create(DWORD size, const UniqueKernelHandle& childEnd) {
        return size == 0 || (CreatePipe(read.put(), write.put(), nullptr, size) &&
                             SetHandleInformation(childEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    }
};

}  // namespace

WideString CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const UniqueKernelHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    wchar_t* text = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return {};
    }
    WideString sid(text);
    LocalFree(text);
    return sid;
}

TaskResult RunProcessAndWait(const WideString& commandLine, TaskContext& task, DWORD limitMilliseconds) {
    const UniqueKernelHandle process = StartProcess(commandLine, Startup(SW_HIDE));
    if (!process) {
        return TaskResult::Failed;
    }
    switch (limitMilliseconds == 0 ? WaitResult::Done : task.WaitForHandle(process.get(), limitMilliseconds)) {
        case WaitResult::Done:
            return TaskResult::Done;
        case WaitResult::Cancelled:
            return TaskResult::Cancelled;
        default:
            return TaskResult::Failed;
    }
}

bool RunProcessWaitIdle(const WideString& commandLine, int showCommand) {
    constexpr DWORD Limit = 20000;
    const UniqueKernelHandle process = StartProcess(commandLine, Startup(showCommand));
    return process && WaitForInputIdle(process.get(), Limit) == 0;
}

bool IsProcessRunning(DWORD processId) {
    const UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

bool Pipe::Write(ByteSpan bytes) {
    for (DWORD written = 0; !bytes.empty(); bytes = bytes.subspan(written)) {
        if (!WriteFile(handle_.get(), bytes.data(), TransferSize(bytes.size()), &written, nullptr)) {
            return false;
        }
    }
    return true;
}

size_t Pipe::Read(std::span<uint8_t> buffer) {
    DWORD read = 0;
    return ReadFile(handle_.get(), buffer.data(), TransferSize(buffer.size()), &read, nullptr) ? read : 0;
}

bool Pipe::ReadExact(std::span<uint8_t> buffer) {
    while (!buffer.empty()) {
        const size_t read = Read(buffer);
        if (read == 0) {
            return false;
        }
        buffer = buffer.subspan(read);
    }
    return true;
}

std::optional<size_t> Pipe::Available() const {
    DWORD waiting = 0;
    return PeekNamedPipe(handle_.get(), nullptr, 0, nullptr, &waiting, nullptr) ? std::optional<size_t>(waiting)
                                                                                : std::nullopt;
}

bool PipedProcess::WaitForExit(DWORD milliseconds) const {
    return WaitForSingleObject(process.get(), milliseconds) != WAIT_TIMEOUT;
}

std::optional<DWORD> PipedProcess::ExitCode() const {
    DWORD code = 0;
    return !IsRunning() && GetExitCodeProcess(process.get(), &code) ? std::optional(code) : std::nullopt;
}

void PipedProcess::Terminate() {
    TerminateProcess(process.get(), TerminatedExitCode);
}

std::optional<PipedProcess> SpawnWithPipes(const WideString& commandLine, DWORD inputBufferSize,
                                           DWORD outputBufferSize) {
    // One at a time: a child that inherited another child's end would keep that pipe from ever closing.
    static std::mutex mutex;
    const std::scoped_lock lock(mutex);
    PipeEnds input;
    PipeEnds output;
    if (!input.Create(inputBufferSize, input.read) || !output.Create(outputBufferSize, output.write)) {
        return std::nullopt;
    }
    STARTUPINFOW startup = Startup(SW_HIDE);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = input.read ? input.read.get() : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.write ? output.write.get() : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    UniqueKernelHandle process = StartProcess(commandLine, startup);
    if (!process) {
        return std::nullopt;
    }
    return PipedProcess{std::move(process), Pipe(std::move(input.write)), Pipe(std::move(output.read))};
}

std::optional<PipedProcess> SpawnWithInputPipe(const WideString& commandLine) {
    return SpawnWithPipes(commandLine, PipedProcess::DefaultPipeSize, 0);
}

std::optional<PipedProcess> SpawnWithOutputPipe(const WideString& commandLine) {
    return SpawnWithPipes(commandLine, 0, PipedProcess::DefaultPipeSize);
}

bool NamedMutex::Acquire(DWORD budgetMilliseconds) {
    constexpr DWORD RetryInterval = 50;
    while (!held_) {
        if (UniqueKernelHandle mutex{CreateMutexW(nullptr, FALSE, name_.c_str())}) {
            const DWORD outcome = WaitForSingleObject(mutex.get(), budgetMilliseconds);
            if (outcome != WAIT_OBJECT_0 && outcome != WAIT_ABANDONED) {
                return false;
            }
            held_ = std::move(mutex);
        } else if (GetLastError() == ERROR_ACCESS_DENIED && budgetMilliseconds > RetryInterval) {
            // It belongs to another user, and can be had only once it is gone.
            Sleep(RetryInterval);
            budgetMilliseconds -= RetryInterval;
        } else {
            return false;
        }
    }
    return true;
}

void NamedMutex::Release() {
    if (held_) {
        ReleaseMutex(held_.get());
        held_.reset();
    }
}

}  // namespace vesk
