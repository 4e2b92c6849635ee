#pragma once

#include <windows.h>

#include <optional>

namespace varnelo {

/// Asks for a resolution in dots per inch, starting from the one that was chosen last.
std::optional<int> RunExportImageDialog(HWND owner);

}  // namespace varnelo
