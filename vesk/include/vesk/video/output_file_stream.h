#pragma once

#include <windows.h>

#include "vesk/core/byte_stream.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// The file that a container writer fills: every write handed to the system at once, seekable, and counting every
/// byte that reaches the disk. The first failed write or seek sticks (`Ok` turns false) and later writes do nothing, so
/// that a full disk can never end in a file reported complete. Only `Close` tells whether the file is whole.
class OutputFileStream final : public ByteSink {
public:
    /// The notice posted to the progress window after each further MiB: lParam points to a block allocated with
    /// HeapAlloc on the process heap, which the receiver frees with HeapFree.
    static constexpr UINT NoticeMessage = WM_USER;
    static constexpr WPARAM NoticeId = 500;
    struct Notice {
        uint32_t kind;  // Always 8.
        uint32_t bytesLow;
        uint32_t bytesHigh;
    };

    OutputFileStream() = default;
    OutputFileStream(const OutputFileStream&) = delete;
    OutputFileStream& operator=(const OutputFileStream&) = delete;
    /// Closes a file that was not closed.
    ~OutputFileStream() override;

    /// Creates or empties the file; others may read it meanwhile.
    [[nodiscard]] bool Create(const WideString& path);
    /// Takes a handle that the caller opened for writing, at its start.
    void Attach(UniqueKernelHandle file);
    bool IsOpen() const { return static_cast<bool>(file_); }
    void SetProgressWindow(HWND window) { progressWindow_ = window; }

    uint64_t Tell() const override { return position_; }
    uint64_t Size() const override { return std::max(size_, position_); }
    /// Every byte handed to the system, rewrites after a seek included.
    uint64_t BytesWritten() const { return bytesWritten_; }
    /// The system's code for the first failure, such as ERROR_DISK_FULL.
    DWORD Error() const { return error_; }

    /// Moves anywhere, past the end too: a write there leaves the system to fill the gap with zeros. False, and the
    /// stream failed, when the system refuses the position.
    [[nodiscard]] bool SeekAnywhere(uint64_t position);
    /// Closes the file. True only when every write and seek succeeded.
    [[nodiscard]] bool Close();
    /// True while every write and seek succeeded; nothing is held back, so another handle reads all written.
    [[nodiscard]] bool Flush();

private:
    bool Put(ByteSpan bytes) override;
    bool MoveTo(uint64_t position) override;
    bool WriteToDisk(ByteSpan bytes);
    void CountWritten(uint64_t count);
    bool Fail(DWORD error);

    UniqueKernelHandle file_;
    HWND progressWindow_ = nullptr;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    uint64_t bytesWritten_ = 0;
    uint64_t bytesAtLastNotice_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};

/// "<target>.<process>-<n>.tmp" beside the target, a name that no file has yet; empty when none was found. A film is
/// written there and takes the target's place only once it is complete.
WideString TemporaryPathBeside(const WideString& path);

/// What the user is told when a film cannot be written to `path`, by the system's code: no room, no access, no such
/// folder, or the system's own words.
WideString WriteFailureText(const WideString& path, DWORD error);

}  // namespace vesk
