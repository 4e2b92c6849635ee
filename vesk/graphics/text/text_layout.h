#pragma once

#include <functional>
#include <string>
#include <vector>

#include "font_face.h"

namespace vesk {

struct TextLine {
    std::u32string characters;
    PointF origin;  ///< Where the baseline starts.
    float width = 0;
    size_t hotkey = std::u32string::npos;  ///< The character to underline.
};

struct TextBlock {
    std::vector<TextLine> lines;
    SizeF size;
    std::optional<RectF> clip;  ///< Only when the text leaves its rectangle and the format forbids that.
};

/// The width of a character in ems.
using AdvanceFunction = std::function<float(char32_t)>;

/// Breaks a text into lines and places them. A text always fits the box that was measured for it.
TextBlock LayOutText(std::wstring_view text, const FontMetrics& metrics, const AdvanceFunction& advance,
                     const RectF& rect, const TextFormat& format, TextSpacing spacing);

/// The same for a font whose size is in world units.
TextBlock LayOutText(std::wstring_view text, const FontSpec& worldFont, const RectF& rect, const TextFormat& format,
                     TextSpacing spacing);

/// Appends the glyphs of a block, with its underlines and strike-outs, for a non-zero fill.
void AppendTextOutlines(GraphicsPath& path, const TextBlock& block, const FontSpec& worldFont);

/// Where a rule lies for a piece of text of that width.
RectF RuleRect(const TextRule& rule, float emSize, PointF origin, float width);

/// The same font with its size in world units, a pixel counting as one.
FontSpec InWorldUnits(const FontSpec& font, float dotsPerInch);

float ScreenDotsPerInch();

}  // namespace vesk
