#include <algorithm>
#include <atomic>
#include <cwctype>
#include <tuple>

#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

constexpr size_t BufferSize = 65536;
constexpr size_t MaxSingleWrite = size_t{1} << 24;

/// A temporary file beside a target is named after it and the process that writes it, "lied.vnl.Varnelo-PID-N.tmp",
/// so that one that a crash left behind can be told from the user's files, and from those of a writer still at work.
WideString TemporaryPrefix(const WideString& target) {
    return Format(L"%s.%s-", target, ProductName);
}

WideString TemporaryBeside(const WideString& target, std::wstring_view extension) {
    static std::atomic<uint32_t> counter = 0;
    WideString path;
    do {
        path = Format(L"%s%u-%u%s", TemporaryPrefix(target), GetCurrentProcessId(), counter++, extension);
    } while (FileExists(path));
    return path;
}

/// Leaves the last error alone: it tells why the temporary file is not wanted.
void DiscardTemporary(const WideString& temporary, DWORD reason) {
    if (!temporary.empty()) {
        std::ignore = DeleteFileRetrying(temporary);  // The target is untouched either way.
        SetLastError(reason);
    }
}

}  // namespace

FileSink::FileSink(const WideString& path, DWORD retryMilliseconds, DWORD sharing)
    : file_(CreateFileRetrying(path, GENERIC_READ | GENERIC_WRITE, sharing, CREATE_ALWAYS, retryMilliseconds)) {
    Check(static_cast<bool>(file_));
}

FileSink::~FileSink() {
    std::ignore = Flush();  // Whoever wanted to know has flushed or closed already.
}

bool FileSink::Check(bool succeeded) {
    if (!succeeded && Ok()) {
        error_ = GetLastError();
        Fail();
    }
    return Ok();
}

bool FileSink::WriteToDisk(ByteSpan bytes) {
    while (Ok() && !bytes.empty()) {
        const auto count = static_cast<DWORD>(std::min(bytes.size(), MaxSingleWrite));
        DWORD written = 0;
        Check(WriteFile(file_.get(), bytes.data(), count, &written, nullptr) && written > 0);
        bytes = bytes.subspan(written);
        bufferStart_ += written;
    }
    size_ = std::max(size_, bufferStart_);
    return Ok();
}

bool FileSink::Flush() {
    std::ignore = WriteToDisk(buffer_);  // A failure stays in the sink, and Ok() reports it.
    buffer_.clear();
    return Ok();
}

bool FileSink::FlushToDisk() {
    return Flush() && Check(FlushFileBuffers(file_.get()));
}

bool FileSink::Close() {
    std::ignore = Flush();  // Ok() below reports it.
    return file_ ? Check(CloseHandle(file_.release())) : Ok();
}

bool FileSink::Put(ByteSpan bytes) {
    if (!file_ || buffer_.size() + bytes.size() > BufferSize) {
        return Flush() && WriteToDisk(bytes);
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

bool FileSink::MoveTo(uint64_t position) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(position);
    if (!Flush() || !Check(SetFilePointerEx(file_.get(), target, nullptr, FILE_BEGIN))) {
        return false;
    }
    bufferStart_ = position;
    return true;
}

SafeFileWriter::SafeFileWriter(const WideString& target, const Rules& rules)
    : SafeFileWriter(target, TemporaryBeside(target, rules.targetExtension ? GetExtensionPart(target) : L".tmp"),
                     rules) {}

SafeFileWriter::SafeFileWriter(WideString target, WideString temporary, const Rules& rules)
    : FileSink(temporary, rules.retryMilliseconds, rules.sharing),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

SafeFileWriter::~SafeFileWriter() {
    Fail();
    static_cast<void>(Close());
    DiscardTemporary(temporary_, Error());
}

bool SafeFileWriter::Commit() {
    if (!FlushToDisk() || !Close() || !Check(MoveFileReplacingRetrying(temporary_, target_))) {
        return false;
    }
    temporary_.clear();
    RemoveLeftoverTemporaries(target_);
    return true;
}

FileReplacement::FileReplacement(WideString target)
    : target_(std::move(target)), temporary_(TemporaryBeside(target_, GetExtensionPart(target_))) {}

FileReplacement::~FileReplacement() {
    DiscardTemporary(temporary_, GetLastError());
}

bool FileReplacement::Commit() {
    // Opening it unshared also shows that its writer has let go.
    UniqueKernelHandle file = CreateFileRetrying(temporary_, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file || !FlushFileBuffers(file.get())) {
        return false;
    }
    file.reset();
    if (!MoveFileReplacingRetrying(temporary_, target_)) {
        return false;
    }
    temporary_.clear();
    RemoveLeftoverTemporaries(target_);
    return true;
}

void RemoveLeftoverTemporaries(const WideString& target) {
    const size_t prefixLength = TemporaryPrefix(GetFileNamePart(target)).size();
    for (const FolderEntry& entry :
         ListFolder(GetFolderPart(target), TemporaryPrefix(GetFileNamePart(target)) + L'*')) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The process id stands between the prefix and the next hyphen.
        const std::wstring_view rest = std::wstring_view(entry.name).substr(prefixLength);
        const std::wstring_view digits = rest.substr(0, rest.find(L'-'));
        if (digits.empty() || digits.size() == rest.size() || !std::ranges::all_of(digits, iswdigit)) continue;
        const auto processId = static_cast<DWORD>(ParseInt64(digits));
        if (processId != GetCurrentProcessId() && !IsProcessRunning(processId)) DeleteFileW(entry.path.c_str());
    }
}

bool WriteWholeFile(const WideString& path, ByteSpan bytes) {
    SafeFileWriter file(path);
    file.Write(bytes);
    return file.Commit();
}

bool WriteUtf16TextFile(const WideString& path, std::wstring_view text) {
    constexpr wchar_t ByteOrderMark = 0xFEFF;
    SafeFileWriter file(path);
    file.WriteLittleEndian<wchar_t>(ByteOrderMark);
    file.Write(text.data(), text.size() * sizeof(wchar_t));
    return file.Commit();
}

TaskResult WriteInChunks(ByteSink& sink, ByteSpan bytes, TaskContext& task) {
    constexpr size_t ChunkSize = 8192;
    for (size_t done = 0; done < bytes.size() && sink.Ok();) {
        const size_t count = std::min(ChunkSize, bytes.size() - done);
        sink.Write(bytes.subspan(done, count));
        done += count;
        task.SetProgress(static_cast<double>(done) / static_cast<double>(bytes.size()));
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    return sink.Ok() ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace vesk
