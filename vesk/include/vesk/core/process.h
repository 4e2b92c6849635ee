#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// Starts a hidden process and waits for it; with a limit of 0 it does not wait. Failed when it cannot start or the
/// limit passes. The process is never terminated.
[[nodiscard]] TaskResult RunProcessAndWait(const WideString& commandLine, TaskContext& task, DWORD limitMilliseconds);
/// True when the process started and became ready for input within twenty seconds.
[[nodiscard]] bool RunProcessWaitIdle(const WideString& commandLine, int showCommand);

/// True while a process of that id runs, such as the one that named a temporary file after itself.
[[nodiscard]] bool IsProcessRunning(DWORD processId);

/// The text form of the SID of the user whom this process runs for; empty when its token cannot be read.
WideString CurrentUserSid();

/// One end of an anonymous pipe.
class Pipe {
public:
    Pipe() = default;
    /// Owns the handle.
    explicit Pipe(UniqueKernelHandle handle) : handle_(std::move(handle)) {}

    /// Blocks until all is written or the other end closes.
    [[nodiscard]] bool Write(ByteSpan bytes);
    /// Blocks until something comes; 0 once the other end has closed.
    size_t Read(std::span<uint8_t> buffer);
    [[nodiscard]] bool ReadExact(std::span<uint8_t> buffer);
    /// How many bytes can be read without blocking; nothing once the pipe is empty and the other end has closed.
    std::optional<size_t> Available() const;
    void Close() { handle_.reset(); }

private:
    UniqueKernelHandle handle_;
};

/// A hidden child process whose standard input, output or both are pipes to this one.
struct PipedProcess {
    static constexpr DWORD DefaultPipeSize = 65536;

    UniqueKernelHandle process;
    Pipe input;
    Pipe output;

    bool IsRunning() const { return !WaitForExit(0); }
    bool WaitForExit(DWORD milliseconds) const;
    /// Nothing while it runs.
    std::optional<DWORD> ExitCode() const;
    void Terminate();
};

/// A buffer size of 0 leaves that stream the same as this process's own.
[[nodiscard]] std::optional<PipedProcess> SpawnWithPipes(const WideString& commandLine, DWORD inputBufferSize,
                                                         DWORD outputBufferSize);
[[nodiscard]] std::optional<PipedProcess> SpawnWithInputPipe(const WideString& commandLine);
[[nodiscard]] std::optional<PipedProcess> SpawnWithOutputPipe(const WideString& commandLine);

/// A mutex shared among processes, released when this object goes. Use it from one thread.
class NamedMutex {
public:
    explicit NamedMutex(WideString name) : name_(std::move(name)) {}
    ~NamedMutex() { Release(); }

    /// True at once when it is held already. One that its holder abandoned is taken over.
    [[nodiscard]] bool Acquire(DWORD budgetMilliseconds);
    void Release();

private:
    WideString name_;
    UniqueKernelHandle held_;
};

}  // namespace vesk
