#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

// Operations on whole files. None shows a message. A retrying operation waits, for at most its budget of
// milliseconds, while another process holds the file open; any other failure ends it at once.

namespace vesk {

/// The usual budget, as for opening a document.
inline constexpr DWORD DefaultRetryBudget = 3000;

/// True for a folder too.
bool FileExists(const WideString& path);
bool FolderExists(const WideString& path);
/// 0 when unknown.
uint64_t FileSizeByName(const WideString& path);
/// 0 when unknown.
TimeValue FileModifiedTime(const WideString& path);

[[nodiscard]] UniqueKernelHandle CreateFileRetrying(const WideString& path, DWORD access, DWORD sharing, DWORD creation,
                                                    DWORD budget = DefaultRetryBudget);
[[nodiscard]] bool DeleteFileRetrying(const WideString& path, DWORD budget = DefaultRetryBudget);
/// An existing target is replaced only by a complete copy.
[[nodiscard]] bool CopyFileRetrying(const WideString& source, const WideString& target,
                                    DWORD budget = DefaultRetryBudget);
/// Fails when the target exists.
[[nodiscard]] bool MoveFileRetrying(const WideString& source, const WideString& target);
/// An existing target is replaced in one step, also when the source lies on another volume; a read-only one is not.
[[nodiscard]] bool MoveFileReplacingRetrying(const WideString& source, const WideString& target);
/// True only when another process still holds the file after the default budget.
bool IsFileLockedForWriting(const WideString& path);
/// Shows no dialog.
[[nodiscard]] bool MoveToRecycleBin(const WideString& path);

/// Claims a file among processes by holding its ".lck" twin, which disappears with the lock.
class FileLock {
public:
    /// False only when someone else holds the lock; in a folder that cannot be written it counts as ours.
    [[nodiscard]] bool Acquire(const WideString& path);
    void Release() { file_.reset(); }

private:
    UniqueKernelHandle file_;
};

}  // namespace vesk
