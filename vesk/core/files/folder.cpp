#include "vesk/core/folder.h"

#include <algorithm>
#include <tuple>

#include "retry.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

bool IsRealFolder(const FolderEntry& entry) {
    return entry.IsFolder() && !entry.IsLink();
}

bool IsLink(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool RemoveFolderRetrying(const WideString& folder, DWORD budget) {
    return Retry(
        budget, [&] { return RemoveDirectoryW(folder.c_str()); },
        [](DWORD error) { return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND; });
}

/// Removes a file, a link or an empty folder.
void RemoveEntry(const FolderEntry& entry, DWORD budget) {
    if ((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0 && !entry.IsLink()) {
        SetFileAttributesW(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (entry.IsFolder()) {
        RemoveFolderRetrying(entry.path, budget);
    } else {
        std::ignore = DeleteFileRetrying(entry.path, budget);  // The folder that holds it then stays, and says so.
    }
}

void DeleteContents(const WideString& folder, DWORD budget) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (IsRealFolder(entry)) {
            DeleteContents(entry.path, budget);
        }
        RemoveEntry(entry, budget);
    }
}

bool IsOldEnough(const FolderEntry& entry, int64_t minimumAge) {
    return minimumAge <= 0 || (entry.modified != 0 && entry.modified <= CurrentTime() - minimumAge);
}

}  // namespace

std::vector<FolderEntry> ListFolder(const WideString& folder, std::wstring_view pattern) {
    std::vector<FolderEntry> entries;
    if (folder.empty() || pattern.empty()) {
        return entries;
    }
    WIN32_FIND_DATAW found;
    const UniqueHandle<HANDLE, FindClose> search(FindFirstFileW(JoinPath(folder, pattern).c_str(), &found));
    for (bool more = static_cast<bool>(search); more; more = FindNextFileW(search.get(), &found)) {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({WideString(name), JoinPath(folder, name), found.dwFileAttributes,
                               uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow,
                               FileTimeToTimeT(found.ftLastWriteTime)});
        }
    }
    return entries;
}

bool CreateFolderPath(const WideString& folder) {
    if (folder.empty() || FolderExists(folder)) {
        return !folder.empty();
    }
    if (const WideString parent = GetFolderPart(folder); parent != folder) {
        std::ignore = CreateFolderPath(parent);  // Making the folder itself then fails, and tells.
    }
    return CreateDirectoryW(folder.c_str(), nullptr) || FolderExists(folder);
}

bool IsFolderWritable(const WideString& folder) {
    constexpr DWORD Budget = 5000;
    const WideString probe = JoinPath(folder, Format(L"%x__wt", GetCurrentThreadId()));
    if (!CreateFileRetrying(probe, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, Budget)) {
        return false;
    }
    std::ignore = DeleteFileRetrying(probe);  // The answer is known; the probe only takes room.
    return true;
}

uint64_t FolderSizeBytes(const WideString& folder) {
    uint64_t total = 0;
    for (const FolderEntry& entry : ListFolder(folder)) {
        total += IsRealFolder(entry) ? FolderSizeBytes(entry.path) : entry.size;
    }
    return total;
}

int64_t FreeDiskSpace(const WideString& folder) {
    ULARGE_INTEGER available;
    return GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) ? static_cast<int64_t>(available.QuadPart)
                                                                             : INT64_MAX;
}

bool DeleteFolderTree(const WideString& folder, DWORD retryMilliseconds) {
    if (!IsLink(folder)) {
        DeleteContents(folder, retryMilliseconds);
    }
    return !folder.empty() && (RemoveFolderRetrying(folder, retryMilliseconds) || !FileExists(folder));
}

bool DeleteFolderFiles(const WideString& folder) {
    if (!IsLink(folder)) {
        for (const FolderEntry& entry : ListFolder(folder)) {
            if (!entry.IsFolder()) {
                RemoveEntry(entry, 0);
            }
        }
    }
    return RemoveDirectoryW(folder.c_str());
}

TaskResult DeleteOldFiles(TaskContext& task, const WideString& folder, int64_t minimumAgeSeconds) {
    if (!FolderExists(folder)) {
        return TaskResult::Failed;
    }
    task.SetStatusText(L"Een ogenblik geduld...", 0);
    const std::vector<FolderEntry> entries = ListFolder(folder);
    const double step = 1.0 / static_cast<double>(std::max<size_t>(entries.size(), 1));
    double done = 0;
    for (const FolderEntry& entry : entries) {
        if (task.IsCancelled()) {
            break;
        }
        if (IsRealFolder(entry)) {
            ForwardingTaskContext slice(task, done, step);
            CleanAndRemoveFolder(slice, entry.path, minimumAgeSeconds);
        } else if (IsOldEnough(entry, minimumAgeSeconds)) {
            RemoveEntry(entry, 0);
        }
        done += step;
        task.SetProgress(done);
    }
    return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Done;
}

TaskResult CleanAndRemoveFolder(TaskContext& task, const WideString& folder, int64_t minimumAgeSeconds) {
    const TaskResult result = IsLink(folder) ? TaskResult::Done : DeleteOldFiles(task, folder, minimumAgeSeconds);
    return result == TaskResult::Done && !RemoveDirectoryW(folder.c_str()) ? TaskResult::Failed : result;
}

TaskResult CleanTempFolder(TaskContext& task) {
    return DeleteOldFiles(task, UserTempFolder(), 30 * SecondsPerDay);
}

UniqueTempFolder::UniqueTempFolder() {
    const WideString parent = UserTempFolder();
    for (int number = 1;; ++number) {
        const WideString candidate = JoinPath(parent, Format(L"%s-%u-%d", ProductName, GetCurrentThreadId(), number));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return;
        }
    }
}

UniqueTempFolder::~UniqueTempFolder() {
    std::ignore = DeleteFolderTree(path_);  // A destructor cannot report; the system's temporary folder keeps it.
}

}  // namespace vesk
