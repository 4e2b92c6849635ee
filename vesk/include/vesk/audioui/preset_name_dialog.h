#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/strings.h"

namespace vesk {

/// Asks until the name can be that of a file and of a plug-in's program. Nothing when the user gives up.
std::optional<WideString> AskPresetName(HWND owner);

}  // namespace vesk
