#pragma once

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// The lines of the progress window.
inline constexpr int HeadingLine = 0;
inline constexpr int DetailLine = 1;

/// Names the file on the detail line, shortened in the middle to at most `longest` characters.
void ShowImportedPath(TaskContext& task, const WideString& path, unsigned longest);

/// Whether a score of this size may be built. A small file can ask for more staves and measures than memory holds.
inline constexpr int64_t MostImportedStaves = 4'096;
constexpr bool IsImportableSize(int64_t staves, int64_t measures) {
    constexpr int64_t MostStaffMeasures = 500'000;
    return staves <= MostImportedStaves && staves * measures <= MostStaffMeasures;
}

}  // namespace varnelo
