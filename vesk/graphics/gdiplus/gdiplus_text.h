#pragma once

#include <optional>
#include <utility>

#include "vesk/graphics/fonts.h"

namespace Gdiplus {
class GpBrush;
class GpGraphics;
}  // namespace Gdiplus

namespace vesk {

/// A wrap width of 0 does not wrap.
SizeF MeasureWithGdiPlus(std::wstring_view text, const FontSpec& worldFont, TextSpacing spacing, float wrapWidth);

/// The cell ascent and descent of the family in ems, for the style; none when no family has that name. Both are 0 when
/// the family gives no em height.
std::optional<std::pair<float, float>> CellMetricsInEms(const WideString& face, FontStyle style);

void DrawWithGdiPlus(Gdiplus::GpGraphics* graphics, Gdiplus::GpBrush* brush, std::wstring_view text,
                     const FontSpec& worldFont, const RectF& rect, const TextFormat& format, TextSpacing spacing);

}  // namespace vesk
