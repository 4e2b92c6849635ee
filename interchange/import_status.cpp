#include "interchange/import_status.h"

#include <shlwapi.h>

#include <array>

namespace varnelo {

void ShowImportedPath(TaskContext& task, const WideString& path) {
    constexpr UINT Room = 50;
    std::array<wchar_t, Room + 1> compact{};
    PathCompactPathExW(compact.data(), path.c_str(), Room, 0);
    task.SetStatusText(L"Bestand: " + WideString(compact.data()), DetailLine);
}

}  // namespace varnelo
