#pragma once

#include <functional>
#include <span>

#include "vesk/graphics/graphics_context.h"

namespace vesk {

/// Gives the colours of a run of pixels from (x, y) on.
using Shader = std::function<void(int x, int y, std::span<Color> colors)>;

// `toDevice` maps the shape's coordinates to pixels. Both give an empty function when it flattens everything.
Shader MakeGradientShader(const Paint& gradient, const Matrix4& toDevice);
Shader MakeImageShader(const RasterImage& image, const RectF& rect, const Matrix4& toDevice, float opacity,
                       ImageQuality quality);

}  // namespace vesk
