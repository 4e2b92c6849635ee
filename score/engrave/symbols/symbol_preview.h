#pragma once

#include "score/model/events/event.h"
#include "vesk/graphics/canvas.h"

namespace varnelo {

// A symbol by itself, as a list or a menu shows it: the centre of its outline on the origin of `transform`, red while
// highlighted and black otherwise. A code without a symbol draws nothing.

void DrawSymbolPreview(Canvas& canvas, const Matrix4& transform, BreathMarkKind kind, bool highlighted);
void DrawSymbolPreview(Canvas& canvas, const Matrix4& transform, Ornament ornament, bool highlighted);

}  // namespace varnelo
