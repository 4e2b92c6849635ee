#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

#include "vesk/core/process.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// An encoder program run hidden, with pipes to its standard input and output. Every wait on it ends when the task
/// is cancelled or the program ends.
class EncoderProcess {
public:
    static constexpr DWORD DefaultPipeSize = 32768;
    /// How long closing waits for the program before it is ended by force.
    static constexpr DWORD ExitWaitMs = 5000;

    EncoderProcess() = default;
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;
    ~EncoderProcess() { Close(); }

    /// Ends a previous program, then starts the command line. Cancellation of the task ends the waits.
    [[nodiscard]] bool Restart(const WideString& commandLine, TaskContext* task, DWORD inputPipeSize = DefaultPipeSize,
                               DWORD outputPipeSize = DefaultPipeSize);
    bool IsStarted() const { return process_.has_value(); }
    bool HasInput() const { return process_ && inputOpen_; }

    [[nodiscard]] bool WriteInput(ByteSpan bytes);
    /// The program then sees the end of its input.
    void CloseInput();
    /// Fills the buffer whole; false when the program ended or closed its output first, the task was cancelled or
    /// the limit passed.
    [[nodiscard]] bool ReadOutputExact(std::span<uint8_t> buffer, DWORD limitMs = INFINITE);
    /// Bytes waiting in the output pipe; nothing once it is empty and closed.
    std::optional<size_t> AvailableOutput() const;
    /// Up to the buffer's size of what is waiting, without blocking.
    size_t ReadAvailableOutput(std::span<uint8_t> buffer);
    /// Blocks until something comes; 0 once the output has closed.
    size_t ReadOutput(std::span<uint8_t> buffer);

    /// The program's exit code once it has ended within the limit; nothing while it runs or when none was started.
    std::optional<DWORD> WaitForExitCode(DWORD limitMs);
    /// Closes the input and waits for the program; one still running after the wait is ended. The output stays
    /// open, for what the program wrote last.
    void End();
    /// Ends the program and closes both pipes.
    void Close();
    bool IsCancelled() const { return task_ && task_->IsCancelled(); }
    TaskContext* Task() const { return task_; }
    HANDLE ProcessHandle() const { return process_ ? process_->process.get() : nullptr; }

private:
    std::optional<PipedProcess> process_;
    TaskContext* task_ = nullptr;
    bool inputOpen_ = false;
};

/// A file in the user's temporary folder, mapped whole, through which a program and its encoder exchange pictures.
/// Closing deletes it only when asked to: otherwise it stays, and the next one is made under a new name (the export
/// clears out those of ended processes).
class SharedMemoryFile {
public:
    SharedMemoryFile() = default;
    SharedMemoryFile(const SharedMemoryFile&) = delete;
    SharedMemoryFile& operator=(const SharedMemoryFile&) = delete;
    ~SharedMemoryFile() { Close(); }

    [[nodiscard]] bool Create(uint32_t size);
    void Close();
    /// Off at creation.
    void SetDeleteOnClose(bool deleteOnClose) { deleteOnClose_ = deleteOnClose; }

    bool IsOpen() const { return view_ != nullptr; }
    std::span<uint8_t> Bytes() const { return {view_, size_}; }
    uint32_t Size() const { return size_; }
    const WideString& Name() const { return name_; }

private:
    WideString name_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint8_t* view_ = nullptr;
    uint32_t size_ = 0;
    bool deleteOnClose_ = false;
};

/// "<temp>\shmf<process>-<thread>-<n>.bin.tmp" with the first n that names no file; empty when the folder is unknown.
WideString MakeSharedMemoryFileName();

}  // namespace vesk
