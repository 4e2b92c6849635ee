#include "vesk/install/install_data_file.h"

#include <array>
#include <numeric>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr size_t ChunkBytes = 16384;
/// How often, in chunks, a long copy looks for a stop request.
constexpr int ChunksBetweenStopChecks = 256;
constexpr DWORD CreateRetryBudget = 20'000;

bool SeekTo(HANDLE file, uint64_t position) {
    LARGE_INTEGER to = {};
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

/// True only when all of it was read.
bool ReadExactly(HANDLE file, void* buffer, DWORD count) {
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD count) {
    DWORD written = 0;
    return WriteFile(file, buffer, count, &written, nullptr) && written == count;
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
}

/// Where the path really leads, with every link on the way resolved.
std::optional<WideString> FinalPath(const WideString& path) {
    const UniqueKernelHandle handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle || handle.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    WideString final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    }
    if (length == 0 || length >= final.size()) return std::nullopt;
    final.resize(length);
    if (final.starts_with(L"\\\\?\\")) final.erase(0, 4);
    return final;
}

/// A folder of our own at the path: one that is missing is made, one that leads elsewhere fails.
bool EnsureRealFolder(const WideString& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        GrantEveryoneAccess(path);
    }
    return IsFolderOfItsOwn(path);
}

}  // namespace

bool IsFolderOfItsOwn(const WideString& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    const std::optional<WideString> self = FinalPath(folder);
    const std::optional<WideString> parent = FinalPath(GetFolderPart(folder));
    return self && parent && EqualsNoCase(*self, JoinPath(*parent, GetFileNamePart(folder)));
}

std::optional<InstallDataTable> ReadInstallDataTable(HANDLE file, size_t entryCount) {
    LARGE_INTEGER size = {};
    const uint64_t tableBytes = 4 * uint64_t{entryCount} + 4;
    if (!GetFileSizeEx(file, &size) || static_cast<uint64_t>(size.QuadPart) < tableBytes) return std::nullopt;
    const uint64_t contentBytes = static_cast<uint64_t>(size.QuadPart) - tableBytes;

    std::vector<uint8_t> raw(tableBytes);
    if (!SeekTo(file, contentBytes) || !ReadExactly(file, raw.data(), static_cast<DWORD>(raw.size()))) {
        return std::nullopt;
    }
    const auto word = [&](size_t index) {
        const uint8_t* at = &raw[4 * index];
        return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
    };
    InstallDataTable table;
    uint64_t total = 0;
    for (size_t i = 0; i < entryCount; ++i) {
        table.sizes.push_back(word(i));
        total += table.sizes.back();
    }
    table.checksum = word(entryCount);
    if (total != contentBytes) return std::nullopt;
    return table;
}

InstallStatus CheckInstallDataSum(HANDLE file, const InstallDataTable& table, TaskContext& task) {
    uint64_t left = std::accumulate(table.sizes.begin(), table.sizes.end(), uint64_t{0});
    if (!SeekTo(file, 0)) return InstallStatus::MissingData;
    std::array<uint8_t, ChunkBytes> buffer;
    uint32_t sum = 0;
    for (int chunk = 1; left > 0; ++chunk) {
        const DWORD count = static_cast<DWORD>(std::min<uint64_t>(left, buffer.size()));
        if (!ReadExactly(file, buffer.data(), count)) return InstallStatus::Corrupt;
        sum += ByteSum({buffer.data(), count});
        left -= count;
        if (chunk % ChunksBetweenStopChecks == 0 && task.IsCancelled()) return InstallStatus::Running;
    }
    return sum == table.checksum ? InstallStatus::Done : InstallStatus::Corrupt;
}

WideString InstallDestination(const InstallFileEntry& entry, const WideString& programFolder,
                              const WideString& sharedFolder) {
    if (entry.InProgramFolder()) return JoinPath(programFolder, entry.name);
    return JoinPath(entry.folder.empty() ? sharedFolder : JoinPath(sharedFolder, entry.folder), entry.name);
}

bool CreateSharedFolderChain(const WideString& sharedFolder, std::wstring_view relativeFolder) {
    const WideString maker = GetFolderPart(sharedFolder);
    if (!CreateFolderPath(maker) || !IsFolderOfItsOwn(maker) || !EnsureRealFolder(sharedFolder)) return false;
    WideString path = sharedFolder;
    for (const WideString& step : Split(WideString(relativeFolder), L'/')) {
        if (step.empty()) continue;
        path = JoinPath(path, step);
        if (!EnsureRealFolder(path)) return false;
    }
    return true;
}

InstallStatus CopyInstallData(HANDLE file, const InstallDataTable& table, std::span<const InstallFileEntry> entries,
                              const WideString& programFolder, const WideString& sharedFolder, TaskContext& task) {
    if (table.sizes.size() != entries.size() || !SeekTo(file, 0)) return InstallStatus::MissingData;
    std::array<uint8_t, ChunkBytes> buffer;
    uint32_t left = table.checksum;
    int chunks = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t size = table.sizes[i];
        if (size == 0) continue;
        const InstallFileEntry& entry = entries[i];
        if (!entry.InProgramFolder() && !CreateSharedFolderChain(sharedFolder, entry.folder)) {
            return InstallStatus::WriteFailed;
        }
        const UniqueKernelHandle target =
            CreateFileRetrying(InstallDestination(entry, programFolder, sharedFolder), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, CREATE_ALWAYS, CreateRetryBudget);
        if (!target) return InstallStatus::WriteFailed;
        while (size > 0) {
            const DWORD count = std::min<DWORD>(size, buffer.size());
            if (!ReadExactly(file, buffer.data(), count)) return InstallStatus::Corrupt;
            if (!WriteExactly(target.get(), buffer.data(), count)) return InstallStatus::WriteFailed;
            left -= ByteSum({buffer.data(), count});
            size -= count;
            if (++chunks % ChunksBetweenStopChecks == 0 && task.IsCancelled()) return InstallStatus::Running;
        }
        if (task.IsCancelled()) return InstallStatus::Running;
    }
    return left == 0 ? InstallStatus::Done : InstallStatus::Corrupt;
}

}  // namespace vesk
