#pragma once

#include "score/model/namespace.h"
#include "vesk/window/window.h"

namespace varnelo {

/// A list of large pictures to choose one from. The choice has a frame, also while the focus is elsewhere.
ListView CreatePictureList(Window& dialog, ItemId id);
/// Call when the list has its pictures. The cell is in pixels, and includes the caption.
void ArrangePictureList(const ListView& list, SIZE cell);

}  // namespace varnelo
