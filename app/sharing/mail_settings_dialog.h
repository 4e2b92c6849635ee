#pragma once

#include <windows.h>

#include "score/model/namespace.h"

namespace varnelo {

/// Lets the user choose how mail is sent. True when the user confirmed the settings.
[[nodiscard]] bool ShowMailSettingsDialog(HWND owner);

}  // namespace varnelo
