#include "vesk/core/file.h"

#include <shellapi.h>
#include <tuple>

#include "retry.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

std::optional<WIN32_FILE_ATTRIBUTE_DATA> Describe(const WideString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? std::optional(data) : std::nullopt;
}

bool HasAnyAttribute(const WideString& path, DWORD attributes) {
    const auto data = Describe(path);
    return data && (data->dwFileAttributes & attributes) != 0;
}

}  // namespace

bool FileExists(const WideString& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const WideString& path) {
    return HasAnyAttribute(path, FILE_ATTRIBUTE_DIRECTORY);
}

uint64_t FileSizeByName(const WideString& path) {
    const auto data = Describe(path);
    return data ? uint64_t{data->nFileSizeHigh} << 32 | data->nFileSizeLow : 0;
}

TimeValue FileModifiedTime(const WideString& path) {
    const auto data = Describe(path);
    return data ? FileTimeToTimeT(data->ftLastWriteTime) : 0;
}

UniqueKernelHandle CreateFileRetrying(const WideString& path, DWORD access, DWORD sharing, DWORD creation,
                                      DWORD budget) {
    UniqueKernelHandle file;
    Retry(budget, [&] {
        file.reset(CreateFileW(path.c_str(), access, sharing, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(file);
    });
    return file;
}

bool DeleteFileRetrying(const WideString& path, DWORD budget) {
    return Retry(budget, [&] { return DeleteFileW(path.c_str()); });
}

bool CopyFileRetrying(const WideString& source, const WideString& target, DWORD budget) {
    FileReplacement replacement(target);
    const wchar_t* const copy = replacement.TemporaryPath().c_str();
    // The copy of a read-only file could be neither flushed nor cleared away.
    return Retry(budget, [&] { return CopyFileW(source.c_str(), copy, FALSE); }) &&
           SetFileAttributesW(copy, FILE_ATTRIBUTE_NORMAL) && replacement.Commit();
}

bool MoveFileRetrying(const WideString& source, const WideString& target) {
    constexpr DWORD Budget = 2000;
    return Retry(Budget, [&] { return MoveFileW(source.c_str(), target.c_str()); });
}

bool MoveFileReplacingRetrying(const WideString& source, const WideString& target) {
    // Windows refuses to replace a read-only file; Wine would replace it.
    if (HasAnyAttribute(target, FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const auto move = [&] {
        return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    };
    // A target that someone has open is refused with "access denied".
    const auto isPassing = [&](DWORD error) {
        return IsSharingViolation(error) ||
               (error == ERROR_ACCESS_DENIED && FileExists(target) &&
                !HasAnyAttribute(target, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    };
    if (Retry(DefaultRetryBudget, move, isPassing)) {
        return true;
    }
    if (GetLastError() != ERROR_NOT_SAME_DEVICE || !CopyFileRetrying(source, target)) {
        return false;
    }
    // The copy is complete: a source that stays behind is a spare, not a loss.
    std::ignore = DeleteFileRetrying(source);
    return true;
}

bool IsFileLockedForWriting(const WideString& path) {
    return !CreateFileRetrying(path, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING) &&
           IsSharingViolation(GetLastError());
}

bool MoveToRecycleBin(const WideString& path) {
    const WideString list = path + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    return FileExists(path) && SHFileOperationW(&operation) == 0;
}

bool FileLock::Acquire(const WideString& path) {
    Release();
    const WideString lockPath = ReplaceExtension(path, L".lck");
    file_.reset(
        CreateFileW(lockPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file_ || !IsSharingViolation(GetLastError());
}

}  // namespace vesk
