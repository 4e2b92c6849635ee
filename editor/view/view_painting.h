#pragma once

#include "editor/view/selection.h"
#include "editor/view/viewport.h"
#include "vesk/graphics/graphics_context.h"

// What a view draws under and over the scene. The context is in client pixels.

namespace varnelo {

RectF PageRect(const Page& page);
/// The desk and the shadows of the pages on it.
void PaintBackground(GraphicsContext& context, const Viewport& viewport, const Score& score, Color background);
void PaintBarRange(GraphicsContext& context, const Viewport& viewport, const Score& score, const BarRange& bars);
/// A see-through box with a frame.
void PaintSelectionBox(GraphicsContext& context, const RECT& box);

inline RectF ToRectF(const RECT& rect) {
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

}  // namespace varnelo
