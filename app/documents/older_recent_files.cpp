#include "app/documents/older_recent_files.h"

#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

enum class RecentFileId : uint16_t { Entry = 1, Stamp = 2, Path = 3 };

StringList LoadRecentFiles(const WideString& listPath) {
    StringList paths;
    BufferedFile file(listPath);
    if (!file.IsOpen()) return paths;
    StructuredReader reader(file, ContainerKind::RecentFiles);
    if (!reader.Ok()) return paths;
    for (const Element& entry : reader.Root()) {
        if (!entry.Is(RecentFileId::Entry)) continue;
        int64_t stamp = 0;
        WideString path;
        for (const Element& child : entry) {
            if (child.Is(RecentFileId::Stamp)) child.Read(stamp);
            if (child.Is(RecentFileId::Path)) child.Read(path);
        }
        if (stamp != 0 && !path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

bool WriteEmptyList(const WideString& listPath) {
    SafeFileWriter file(listPath);
    return StructuredWriter(file, ContainerKind::RecentFiles, PlainFormatVersion).Close() && file.Commit();
}

}  // namespace

StringList TakeOlderRecentFiles() {
    const WideString listPath = JoinPath(CreateUserDataFolder(), L"recentfiles");
    StringList paths = LoadRecentFiles(listPath);
    if (!paths.empty()) WriteEmptyList(listPath);
    return paths;
}

}  // namespace varnelo
