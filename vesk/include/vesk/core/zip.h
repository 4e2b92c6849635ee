#pragma once

#include <optional>
#include <vector>

#include "vesk/core/byte_stream.h"
#include "vesk/core/task_context.h"

namespace vesk {

struct ZipEntry {
    /// With "/" between folders; a folder's own name ends in one.
    WideString name;
    uint32_t size = 0;
    uint32_t compressedSize = 0;
    uint32_t crc = 0;
    uint32_t headerOffset = 0;
    uint16_t method = 0;
    bool encrypted = false;

    bool IsFolder() const { return name.ends_with(L'/'); }
};

/// The members that the archive's directory lists; nothing when it is not a sound archive.
[[nodiscard]] std::optional<std::vector<ZipEntry>> ListZipEntries(ByteSource& archive);
/// Unpacks a stored or deflated member. Done only when its size and checksum are right and the sink took it all.
[[nodiscard]] TaskResult ExtractZipEntry(ByteSource& archive, const ZipEntry& entry, ByteSink& sink, TaskContext& task);
/// Unpacks every member, and reports the first that fails. A member whose name leads out of the folder fails.
[[nodiscard]] TaskResult ExtractZipToFolder(TaskContext& task, const WideString& archivePath, const WideString& folder);

}  // namespace vesk
