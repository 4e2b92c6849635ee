#pragma once

#include "vesk/graphics/graphics_context.h"

namespace vesk {

/// Fills the sheet with the colour and lets it fade out over 25 units around it; the caller then paints the page over
/// the sheet. Leaves smoothing on.
void DrawPageShadow(const RectF& sheet, GraphicsContext& context, const Color& color);

}  // namespace vesk
