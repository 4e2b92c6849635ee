#include "interchange/import_status.h"

#include <shlwapi.h>

#include <vector>

namespace varnelo {

void ShowImportedPath(TaskContext& task, const WideString& path, unsigned longest) {
    // The shell counts the terminator in the room it is given.
    std::vector<wchar_t> compact(longest + 1);
    PathCompactPathExW(compact.data(), path.c_str(), longest + 1, 0);
    task.SetStatusText(L"Bestand: " + WideString(compact.data()), DetailLine);
}

}  // namespace varnelo
