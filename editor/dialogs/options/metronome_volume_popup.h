#pragma once

#include <functional>

#include "score/model/namespace.h"
#include "vesk/window/item_rect.h"

namespace varnelo {

/// The size for the popup, in dialog units.
inline constexpr SIZE MetronomeVolumePopupDlu = {80, 14};

/// Shows a slider for the metronome's master volume, and returns on Enter, on Escape or when the user turns to another
/// window. Every move stores the setting and then calls `onChange`. True when it was closed with Enter; closing
/// writes nothing either way.
bool RunMetronomeVolumePopup(HWND owner, const ItemRect& screenRect, const std::function<void()>& onChange);

}  // namespace varnelo
