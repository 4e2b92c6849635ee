#pragma once

#include <span>

#include "vesk/core/child_tool.h"

namespace vesk {

/// The child's side of unpacking an archive into a folder, for the program that serves it to RunRegisteredTool.
std::span<const ChildTool> UnzipTools();

/// Unpacks every member of the archive into the folder in a child run of the program, which must offer UnzipTools. Its
/// progress and messages come to the task; a cancel stops it.
[[nodiscard]] TaskResult ExtractZipInChildProcess(TaskContext& task, const WideString& programPath,
                                                  const WideString& archivePath, const WideString& folder);

}  // namespace vesk
