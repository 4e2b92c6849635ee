#pragma once

#include "vesk/window/window.h"

namespace vesk {

/// Moves the thumb of a scroll-bar control as the user asks, which the control does not do itself, and sends the dialog
/// `trackingCommand` while the thumb is being dragged and `finalCommand` for every other move.
HandlerToken DriveScrollBar(Window& dialog, ItemId id, CommandId trackingCommand, CommandId finalCommand);

}  // namespace vesk
