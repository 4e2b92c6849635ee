#pragma once

#include <windows.h>

#include "vesk/controls/buttons.h"
#include "vesk/core/unique_handle.h"
#include "vesk/graphics/device_context.h"

namespace vesk {

/// How an owner-drawn button differs from a plain one.
struct ButtonLook {
    UniqueBitmap image;  // Premultiplied.
    SIZE imageSize{};
    /// An icon stands further in beside a text than a bitmap does.
    bool imageIsIcon = false;
    bool greysImage = true;
    bool flat = false;
    bool latched = false;
    bool hot = false;
    /// A click on the drop part sends the drop command, so the face keeps out of it.
    bool hasDropPart = false;
};

/// `dropPartWidth` in pixels, one width for the whole program.
void PaintButton(DeviceContext& context, const DRAWITEMSTRUCT& item, const ButtonLook& look, int dropPartWidth);

}  // namespace vesk
