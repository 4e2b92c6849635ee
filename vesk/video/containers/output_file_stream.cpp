/*
 * Writes a file through a Windows handle, without a buffer of its own, and posts notices of
 * progress to a window. Put and MoveTo keep position_ in step with the file pointer, and size_
 * remembers the furthest byte written. Failures end in Fail, which keeps the first error, and
 * Close answers for the whole. Two helpers pick a temporary name and put an error into Dutch
 * words.
 */
#include "vesk/video/output_file_stream.h"

#include <atomic>
#include <cstring>
#include <string>

#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/shell.h"

namespace vesk {
namespace {

constexpr uint64_t NoticeInterval = 1 << 20;

}  // namespace

OutputFileStream::~OutputFileStream() = default;

// An existing file is emptied. Others may read the file while it is open here, but not write to
// it.
bool OutputFileStream::Create(const WideString& path) {
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return Fail(GetLastError());
    }
    Attach(std::move(file));
    return true;
}

// Counting starts at 0, so the handle must come with its pointer at the start of the file.
void OutputFileStream::Attach(UniqueKernelHandle file) {
    file_ = std::move(file);
    position_ = size_ = 0;
}

bool OutputFileStream::Close() {
    // The handle is released first, so that its owner does not close it again. Without a handle
    // only earlier failures count.
    const bool closed = !file_ || CloseHandle(file_.release()) != 0;
    if (!closed) {
        Fail(GetLastError());
    }
    return closed && Ok();
}

// Each write goes to the system at once, so that the byte count and its notices follow every write.
bool OutputFileStream::Put(ByteSpan bytes) {
    if (!WriteToDisk(bytes)) {
        return false;
    }
    position_ += bytes.size();
    // Writing over earlier bytes leaves the size alone: 4 bytes at 40 in a file of 1000 move the
    // position to 44 only.
    size_ = std::max(size_, position_);
    return true;
}

bool OutputFileStream::MoveTo(uint64_t position) {
    if (!file_) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(file_.get(), target, nullptr, FILE_BEGIN)) {
        return Fail(GetLastError());
    }
    position_ = position;
    return true;
}

// Also goes past the end. Size() then grows only when something is written there.
bool OutputFileStream::SeekAnywhere(uint64_t position) {
    if (position <= Size()) {
        return SeekTo(position);
    }
    return Ok() && MoveTo(position);
}

bool OutputFileStream::Flush() {
    // Nothing is held back here, so there is only the state to report.
    return Ok();
}

bool OutputFileStream::WriteToDisk(ByteSpan bytes) {
    if (!file_) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // The file pointer stands at position_. The system takes at most 16 MiB a call; the whole write still makes one
    // notice at most.
    uint64_t total = 0;
    DWORD error = ERROR_SUCCESS;
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 24));
        const bool succeeded = WriteFile(file_.get(), bytes.data(), count, &written, nullptr) != 0;
        total += written;
        // Success with nothing written would repeat for ever, so it counts as a full disk.
        if (!succeeded || written == 0) {
            error = succeeded ? ERROR_DISK_FULL : GetLastError();
            break;
        }
        bytes = bytes.subspan(written);
    }
    // Bytes written before a failure are counted too.
    CountWritten(total);
    return error == ERROR_SUCCESS || Fail(error);
}

// Counts all bytes written, rewritten ones included. With writes of 700000 bytes, the second and
// the fourth give a notice.
void OutputFileStream::CountWritten(uint64_t count) {
    bytesWritten_ += count;
    if (bytesWritten_ < bytesAtLastNotice_ + NoticeInterval) {
        return;
    }
    bytesAtLastNotice_ = bytesWritten_;
    if (!progressWindow_) {
        return;
    }
    // Once posted, the notice belongs to the window that receives it; if posting fails it is freed
    // here. Without memory the notice is dropped and writing goes on.
    auto* notice = static_cast<Notice*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Notice)));
    if (!notice) {
        return;
    }
    *notice = {8, static_cast<uint32_t>(bytesWritten_), static_cast<uint32_t>(bytesWritten_ >> 32)};
    if (!PostMessageW(progressWindow_, NoticeMessage, NoticeId, reinterpret_cast<LPARAM>(notice))) {
        HeapFree(GetProcessHeap(), 0, notice);
    }
}

bool OutputFileStream::Fail(DWORD error) {
    // Later errors are often consequences, so the first one stays. It always answers false, for
    // callers to return directly.
    if (error_ == ERROR_SUCCESS) {
        error_ = error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error;
    }
    ByteSink::Fail();
    return false;
}

// Process ID and counter keep processes and threads apart, as in film.mp4.1234-0.tmp. The file
// itself is not created.
WideString TemporaryPathBeside(const WideString& path) {
    static std::atomic<uint32_t> counter{0};
    for (int tries = 0; tries < 1000; ++tries) {
        WideString candidate = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(counter.fetch_add(1)) + L".tmp";
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) return candidate;
    }
    return {};
}

// Messages about access or a missing path name the folder, the others the file.
WideString WriteFailureText(const WideString& path, DWORD error) {
    const WideString folder = GetFolderPart(path);
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Format(L"Er is niet genoeg ruimte op de schijf voor \"%s\".", path);
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
            return Format(L"Geen toegang tot de map \"%s\": daarin kan niet worden geschreven.", folder);
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return Format(L"De map \"%s\" bestaat niet.", folder);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return Format(L"\"%s\" is in gebruik door een ander programma.", path);
        default:
            return Format(L"\"%s\" kan niet worden geschreven. %s", path, SystemErrorText(error));
    }
}

}  // namespace vesk
