#pragma once

#include <windows.h>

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
    int dropPartWidth = 0;
};

void PaintButton(DeviceContext& context, const DRAWITEMSTRUCT& item, const ButtonLook& look);

}  // namespace vesk
