#pragma once

#include <windows.h>

#include <chrono>

#include "vesk/core/color.h"

// What the painted text fields share in look and in reading the keyboard.

namespace vesk::text_field {

inline constexpr std::chrono::milliseconds CaretBlinkPeriod{530};
inline constexpr wchar_t FontFace[] = L"Segoe UI";
inline constexpr Color SelectionColor = Color::FromColorRef(0xFF901E);
inline constexpr Color BorderColor = Color::FromRgb(0xADADAD);
inline constexpr Color DisabledTextColor = Color::FromRgb(0x808080);

/// AltGr is Ctrl and Alt together, and gives characters of its own ("@" on a Belgian keyboard); Ctrl alone gives
/// none worth typing.
inline bool IsCtrlAloneDown() {
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
}

}  // namespace vesk::text_field
