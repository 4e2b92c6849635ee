#pragma once

#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Asks the maker's reference-data service at that host ("name" or "name:port") which reference and country belong
/// to this download and installation, and stores what it answers as "RefData" and "InstCountry" of the Software
/// settings. The installer that ran is the command line's "-installer" value.
[[nodiscard]] TaskResult QueryInstallRefData(TaskContext& task, std::string_view host);

/// The stored reference, percent-encoded for a query; nothing when none or an empty one is stored.
std::optional<ByteString> ReadInstallRefData();

}  // namespace vesk
