#pragma once

#include "score/model/namespace.h"
#include "vesk/window/item_rect.h"
#include "vesk/window/window.h"

namespace varnelo {

/// The size for the popup, in dialog units.
inline constexpr SIZE MetronomeVolumePopupDlu = {80, 14};

/// Sent to the owner, both parameters 0, after every change of the stored volume.
inline constexpr UINT MetronomeVolumeChangedMessage = NotificationMessage(9);

/// Shows a slider for the metronome's master volume, and returns on Enter, on Escape or when the user turns to another
/// window. Every move stores the setting and then sends MetronomeVolumeChangedMessage to `owner`. True when it was
/// closed with Enter; closing writes nothing either way.
bool RunMetronomeVolumePopup(HWND owner, const ItemRect& screenRect);

}  // namespace varnelo
