#pragma once

#include <optional>

#include "vesk/window/window.h"

namespace vesk {

/// Turns a label into an underlined link. A click opens `link`, or without one sends the dialog the label's id.
void HyperlinkControl(Window& dialog, ItemId id, const WideString& link = {});

/// Draws a label in this colour, on the dialog's own background unless a brush is given; the caller keeps the brush.
HandlerToken SetLabelColour(Window& dialog, ItemId id, COLORREF text, HBRUSH background = nullptr);

}  // namespace vesk
