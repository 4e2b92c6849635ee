#pragma once

#include <windows.h>

#include "vesk/core/byte_stream.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// Reads a file through a buffer, so that small fields cost no system call. Others may read the file meanwhile.
class BufferedFile final : public ByteSource {
public:
    BufferedFile() = default;
    /// Test IsOpen afterwards.
    explicit BufferedFile(const WideString& path, DWORD retryMilliseconds = 0);

    /// Waits at most that long for another process to let go of the file.
    [[nodiscard]] bool Open(const WideString& path, DWORD retryMilliseconds = 0);
    bool IsOpen() const { return static_cast<bool>(file_); }
    void Close();

    size_t Read(void* destination, size_t count) override;
    bool SeekTo(uint64_t position) override;
    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return size_; }

private:
    size_t ReadFromDisk(void* destination, size_t count);

    UniqueKernelHandle file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    ByteBuffer buffer_;
    uint64_t bufferStart_ = 0;  // Where in the file the buffer's first byte lies.
};

/// Writes straight into a new or emptied file: for scratch and cache files. A file of the user's takes a
/// SafeFileWriter. A file that cannot be created gives a sink that is not Ok.
class FileSink : public ByteSink {
public:
    explicit FileSink(const WideString& path, DWORD retryMilliseconds = 0, DWORD sharing = FILE_SHARE_READ);
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override;

    uint64_t Tell() const override { return bufferStart_ + buffer_.size(); }
    uint64_t Size() const override { return std::max(size_, Tell()); }

    /// Hands buffered bytes to the system.
    [[nodiscard]] bool Flush();
    /// True when every byte was written.
    [[nodiscard]] bool Close();
    /// The system's code for the first failure, such as ERROR_DISK_FULL.
    DWORD Error() const { return error_; }

protected:
    [[nodiscard]] bool FlushToDisk();
    /// Passes the outcome of a system call through, remembering a failure.
    bool Check(bool succeeded);

private:
    bool Put(ByteSpan bytes) override;
    bool MoveTo(uint64_t position) override;
    [[nodiscard]] bool WriteToDisk(ByteSpan bytes);

    UniqueKernelHandle file_;
    ByteBuffer buffer_;
    uint64_t bufferStart_ = 0;
    uint64_t size_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};

/// Replaces a file only once its successor is complete: writes a temporary file in the same folder, and swaps it in
/// on Commit. Without a successful Commit the target stays as it was and the temporary file is deleted.
class SafeFileWriter final : public FileSink {
public:
    /// How the temporary file is named and opened.
    struct Rules {
        /// Named with the target's extension rather than ".tmp".
        bool targetExtension = false;
        DWORD sharing = FILE_SHARE_READ;
        /// How long to wait for the name while another program holds it.
        DWORD retryMilliseconds = 0;
    };

    explicit SafeFileWriter(const WideString& target) : SafeFileWriter(target, Rules{}) {}
    SafeFileWriter(const WideString& target, const Rules& rules);
    ~SafeFileWriter() override;

    [[nodiscard]] bool Commit();

private:
    SafeFileWriter(WideString target, WideString temporary, const Rules& rules);

    WideString target_;
    WideString temporary_;  // Empty once committed.
};

/// The same guarantee for a file that other code or another program writes by name: let it write TemporaryPath,
/// which has the target's folder and extension, then Commit.
class FileReplacement {
public:
    explicit FileReplacement(WideString target);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    const WideString& TemporaryPath() const { return temporary_; }
    [[nodiscard]] bool Commit();

private:
    WideString target_;
    WideString temporary_;  // Empty once committed.
};

/// Deletes the temporary files that writers of the target in processes that have ended left beside it.
void RemoveLeftoverTemporaries(const WideString& target);

/// Replaces the file safely. After a failure GetLastError tells why.
[[nodiscard]] bool WriteWholeFile(const WideString& path, ByteSpan bytes);
/// Little-endian with a byte-order mark; replaces the file safely.
[[nodiscard]] bool WriteUtf16TextFile(const WideString& path, std::wstring_view text);
/// Reports progress and heeds cancellation between pieces.
[[nodiscard]] TaskResult WriteInChunks(ByteSink& sink, ByteSpan bytes, TaskContext& task);

/// Nothing for a file that cannot be read whole or is over a gigabyte.
[[nodiscard]] std::optional<ByteBuffer> ReadWholeFile(const WideString& path, DWORD retryMilliseconds = 5000);
/// ReadWholeFile, then DecodeText.
[[nodiscard]] std::optional<WideString> ReadTextFile(const WideString& path);
/// By its byte-order mark; without one as UTF-8 when that is valid, else in the ANSI code page.
WideString DecodeText(ByteSpan bytes);

}  // namespace vesk
