#pragma once

#include "editor/undo/editor_windows.h"

namespace varnelo {

/// Runs the sheet of program options. True when the user confirmed it; the settings have then been stored.
bool ShowProgramOptions(HWND owner, OptionsPage startPage = OptionsPage::General);

}  // namespace varnelo
