#pragma once

#include "vesk/graphics/fonts.h"

namespace Gdiplus {
class GpBrush;
class GpGraphics;
}  // namespace Gdiplus

namespace vesk {

/// A wrap width of 0 does not wrap.
SizeF MeasureWithGdiPlus(std::wstring_view text, const FontSpec& worldFont, TextSpacing spacing, float wrapWidth);

void DrawWithGdiPlus(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, std::wstring_view text,
                     const FontSpec& worldFont, const RectF& rect, const TextFormat& format, TextSpacing spacing);

}  // namespace vesk
