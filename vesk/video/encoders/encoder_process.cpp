/*
 * Runs an encoder as a separate program, feeding it and reading its results through pipes, and
 * provides blocks of memory backed by temporary files. Restart starts the program, WriteInput and
 * CloseInput feed it, the read methods collect its output, and End or Close stops it, by force if
 * it does not leave in time. SharedMemoryFile stands apart from this: Create names, opens and maps
 * a file, and Close undoes that.
 */
#include "vesk/video/encoder_process.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace vesk {

namespace {

// How long a read waits between looks at the pipe once a short spin found nothing.
constexpr DWORD PollMs = 1;
constexpr int SpinLooks = 64;

}  // namespace

bool EncoderProcess::Restart(const WideString& commandLine, TaskContext* task, DWORD inputPipeSize,
                             DWORD outputPipeSize) {
    Close();
    task_ = task;
    process_ = SpawnWithPipes(commandLine, inputPipeSize, outputPipeSize);
    inputOpen_ = process_.has_value();
    return process_.has_value();
}

bool EncoderProcess::WriteInput(ByteSpan bytes) {
    if (!HasInput()) return false;
    if (bytes.empty()) return true;
    return process_->input.Write(bytes);
}

void EncoderProcess::CloseInput() {
    if (process_) process_->input.Close();
    inputOpen_ = false;
}

std::optional<size_t> EncoderProcess::AvailableOutput() const {
    if (!process_) return std::nullopt;
    return process_->output.Available();
}

// Asks for no more than is already waiting, so the read does not have to wait for the program. A
// result of 0 can mean an empty pipe as well as a closed one; AvailableOutput tells them apart.
size_t EncoderProcess::ReadAvailableOutput(std::span<uint8_t> buffer) {
    const std::optional<size_t> waiting = AvailableOutput();
    if (!waiting || *waiting == 0 || buffer.empty()) return 0;
    return process_->output.Read(buffer.first(std::min(buffer.size(), *waiting)));
}

size_t EncoderProcess::ReadOutput(std::span<uint8_t> buffer) {
    return process_ ? process_->output.Read(buffer) : 0;
}

// Reads only what the pipe already holds, so that cancelling and the time limit are noticed while
// the program is silent. The limit covers the whole call and is not renewed by progress. On
// failure, bytes already read are gone from the pipe.
bool EncoderProcess::ReadOutputExact(std::span<uint8_t> buffer, DWORD limitMs) {
    if (!process_) return false;
    const ULONGLONG start = GetTickCount64();
    size_t got = 0;
    int looks = 0;
    while (got < buffer.size()) {
        const std::optional<size_t> waiting = process_->output.Available();
        if (!waiting) return false;  // Closed and empty: the program ended or gave up.
        if (*waiting > 0) {
            const size_t read = process_->output.Read(buffer.subspan(got, std::min(buffer.size() - got, *waiting)));
            if (read == 0) return false;
            got += read;
            looks = 0;
            continue;
        }
        if (IsCancelled() || (limitMs != INFINITE && GetTickCount64() - start > limitMs)) return false;
        // The first 63 empty looks only yield the processor; from the 64th on, each waits up to
        // PollMs. New data starts the count again, which keeps short gaps quick.
        if (++looks < SpinLooks) {
            SwitchToThread();
        } else if (WaitForSingleObject(process_->process.get(), PollMs) == WAIT_OBJECT_0) {
            // Ended: what it wrote last may still be in the pipe, which then reads as closed.
            looks = 0;
        }
    }
    return true;
}

std::optional<DWORD> EncoderProcess::WaitForExitCode(DWORD limitMs) {
    if (!process_ || !process_->WaitForExit(limitMs)) return std::nullopt;
    return process_->ExitCode();
}

// Closing the input tells the program that no more is coming, so it can finish by itself before
// force is used. process_ is kept, so the exit code can still be asked for until Close.
void EncoderProcess::End() {
    if (!process_) return;
    process_->input.Close();
    inputOpen_ = false;
    // A program still running then neither reads nor writes: our reader of its output would wait for it for ever.
    if (!process_->WaitForExit(ExitWaitMs)) {
        process_->Terminate();
        process_->WaitForExit(ExitWaitMs);
    }
}

void EncoderProcess::Close() {
    End();
    process_.reset();
}

WideString MakeSharedMemoryFileName() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return {};
    // The folder is text, never a pattern: a "%" in it stays as it is.
    std::wstring stem(folder, length);
    if (stem.back() != L'\\') stem += L'\\';
    stem += L"shmf" + std::to_wstring(static_cast<int64_t>(GetCurrentProcessId())) + L"-" +
            std::to_wstring(static_cast<int64_t>(GetCurrentThreadId())) + L"-";
    // Shared by all threads of the process, and atomic so that two calls do not draw the same
    // number. Process 1234 and thread 56 might get "shmf1234-56-0.bin.tmp". The name is only
    // looked up, not reserved.
    static std::atomic<uint32_t> counter{0};
    for (int tries = 0; tries < 100000; ++tries) {
        std::wstring name = stem + std::to_wstring(counter.fetch_add(1)) + L".bin.tmp";
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return WideString(name);
    }
    return {};
}

bool SharedMemoryFile::Create(uint32_t size) {
    Close();
    deleteOnClose_ = false;
    if (size == 0) return false;
    name_ = MakeSharedMemoryFileName();
    if (name_.empty()) return false;
    file_ = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        name_.clear();
        return false;
    }
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (mapping_) view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size));
    // Also catches a failed mapping, since view_ then stays null.
    if (!view_) {
        Close();
        return false;
    }
    size_ = size;
    return true;
}

// The view and both handles go before the file is deleted, because Windows will not delete a file
// that is still mapped. Resetting the members makes a second call harmless.
void SharedMemoryFile::Close() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (deleteOnClose_ && !name_.empty() && GetFileAttributesW(name_.c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileW(name_.c_str());
    view_ = nullptr;
    mapping_ = nullptr;
    file_ = INVALID_HANDLE_VALUE;
    size_ = 0;
    name_.clear();
    deleteOnClose_ = false;
}

}  // namespace vesk
