#pragma once

#include <windows.h>

namespace varnelo {

/// The product picture, the licence terms and the credits.
void ShowAboutDialog(HWND owner);

}  // namespace varnelo
