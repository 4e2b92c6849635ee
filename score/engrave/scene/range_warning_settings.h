#pragma once

#include "score/model/namespace.h"
#include "vesk/core/color.h"
#include "vesk/core/user_setting.h"

// How notes that their instrument cannot play are marked.

namespace varnelo::setting {

inline constexpr UserSetting<bool> ShowOutOfRange{L"InstOutOfRangeShow", true};
inline constexpr UserSetting<COLORREF> OutOfRangeColour{L"InstOutOfRangeColor", Color{155, 2, 2}.ColorRef()};

}  // namespace varnelo::setting
