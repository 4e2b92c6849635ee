#pragma once

#include <windows.h>

#include <vector>

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

struct FolderEntry {
    WideString name;
    WideString path;
    DWORD attributes = 0;
    uint64_t size = 0;
    TimeValue modified = 0;

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    /// A junction or symbolic link: what lies behind it is not part of this folder.
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

/// Files and subfolders, without "." and "..", in the system's order. None for an empty folder text or pattern.
std::vector<FolderEntry> ListFolder(const WideString& folder, std::wstring_view pattern = L"*");

/// Creates missing parents too. True when the folder exists afterwards.
[[nodiscard]] bool CreateFolderPath(const WideString& folder);
/// Tries it with a probe file.
bool IsFolderWritable(const WideString& folder);
/// Of all files, in subfolders too.
uint64_t FolderSizeBytes(const WideString& folder);
/// In bytes. When unknown it is the largest value, so that a caller goes ahead.
int64_t FreeDiskSpace(const WideString& folder);

// Deletions remove a link without following it, and go on past what cannot be deleted.

/// Read-only files go too. Each file or folder in use is retried for that long. True when the folder is gone.
[[nodiscard]] bool DeleteFolderTree(const WideString& folder, DWORD retryMilliseconds = 0);
/// Deletes the files directly inside, then the folder if that emptied it.
[[nodiscard]] bool DeleteFolderFiles(const WideString& folder);
/// Deletes files at least that old, and subfolders that this empties. Fails only when the folder is missing.
TaskResult DeleteOldFiles(TaskContext& task, const WideString& folder, int64_t minimumAgeSeconds);
/// DeleteOldFiles, then the folder itself; fails when something is left in it.
TaskResult CleanAndRemoveFolder(TaskContext& task, const WideString& folder, int64_t minimumAgeSeconds);
/// Deletes what is thirty days old from the user's temporary folder.
TaskResult CleanTempFolder(TaskContext& task);

/// A new folder in the user's temporary folder, deleted with its contents when this object goes.
class UniqueTempFolder {
public:
    UniqueTempFolder();
    UniqueTempFolder(const UniqueTempFolder&) = delete;
    UniqueTempFolder& operator=(const UniqueTempFolder&) = delete;
    ~UniqueTempFolder();

    /// Empty when the folder could not be created.
    const WideString& Path() const { return path_; }

private:
    WideString path_;
};

}  // namespace vesk
