#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// The setup data file: the contents of the installed files back to back in the order of the product's file table,
// then one 32-bit little-endian size for each entry of the table (0 for a file that is not carried), then a 32-bit
// checksum that is the sum of all content bytes modulo 2^32.

namespace vesk {

/// One file that an installation writes. The folder "." is the program's own folder; any other, empty included,
/// lies in the shared data folder.
struct InstallFileEntry {
    std::wstring_view folder;
    std::wstring_view name;

    bool InProgramFolder() const { return folder == L"."; }
};

/// How an installation ended; the number is the installer's exit code.
enum class InstallStatus : uint32_t {
    Done = 0,
    Running = 1,
    Refused = 2,
    MissingData = 5,
    NoFolder = 6,
    WriteFailed = 7,
    Corrupt = 8,
};

struct InstallDataTable {
    std::vector<uint32_t> sizes;
    uint32_t checksum = 0;
};

/// The table at the end of an open data file, once its sizes account for every content byte exactly. Nothing for a
/// file that is too short or whose sizes do not add up.
[[nodiscard]] std::optional<InstallDataTable> ReadInstallDataTable(HANDLE file, size_t entryCount);
/// Reads the whole content once and compares its sum with the table's, so that a damaged file is known before
/// anything has been overwritten.
[[nodiscard]] InstallStatus CheckInstallDataSum(HANDLE file, const InstallDataTable& table, TaskContext& task);

/// Where each entry goes, given the two folders.
WideString InstallDestination(const InstallFileEntry& entry, const WideString& programFolder,
                              const WideString& sharedFolder);

/// Writes every carried entry to its destination. The data file must have passed the checks above; its content is
/// summed again on the way, so that one changed meanwhile still gives Corrupt. Stops with Running when the task is
/// cancelled.
[[nodiscard]] InstallStatus CopyInstallData(HANDLE file, const InstallDataTable& table,
                                            std::span<const InstallFileEntry> entries, const WideString& programFolder,
                                            const WideString& sharedFolder, TaskContext& task);

/// A folder that is what its path says: neither a link itself nor reached through one from its parent folder.
bool IsFolderOfItsOwn(const WideString& folder);

/// Makes each folder from the shared data folder down to the destination's, replacing a link where a folder should
/// be by a folder of its own, so that nothing is written through a link that someone else put there. False when that
/// cannot be done.
[[nodiscard]] bool CreateSharedFolderChain(const WideString& sharedFolder, std::wstring_view relativeFolder);

}  // namespace vesk
