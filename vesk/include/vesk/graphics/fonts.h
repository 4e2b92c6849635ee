#pragma once

#include <limits>
#include <string_view>

#include "vesk/core/font_spec.h"
#include "vesk/core/geometry.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/graphics_path.h"
#include "vesk/graphics/text_format.h"

// Measuring needs no window, may be done on any thread and is cached. Results are in world units for a font in world
// units and in screen pixels for any other. They scale exactly with the font size, however small that is.
// An unknown face is measured and drawn in a sans-serif one.

namespace vesk {

inline constexpr float UnlimitedWidth = std::numeric_limits<float>::max();

struct FontMetrics {
    float emSize = 0;
    float ascent = 0;       ///< From the top of a line to its baseline.
    float descent = 0;      ///< From the baseline to the bottom of a line; positive.
    float lineSpacing = 0;  ///< From one baseline to the next.
};

FontMetrics GetFontMetrics(const FontSpec& font);

/// The cell ascent or descent in the unit of the font's own size. A face that is not installed is measured as the
/// dialog face; where that is missing too, 0.8 and 0.2 of the size.
float FontAscent(const FontSpec& font);
float FontDescent(const FontSpec& font);

/// The box that the text fills, typographic text with its trailing spaces; zero for an empty text.
SizeF MeasureString(std::wstring_view text, const FontSpec& font, TextSpacing spacing = TextSpacing::Typographic,
                    float wrapWidth = UnlimitedWidth);

/// Appends the outlines of the text as DrawText would place it in the rectangle. Fill them with FillMode::Winding.
void AddTextToPath(GraphicsPath& path, std::wstring_view text, const FontSpec& font, const RectF& rect,
                   const TextFormat& format = UnboundedText, TextSpacing spacing = TextSpacing::Typographic);

/// The names of the installed font families, each once, sorted.
StringList EnumerateFontFamilies();

/// The faces that are searched, in order, for a character that a font lacks.
const StringList& DefaultFallbackFaces();

/// Measures pieces of a line in one font, as an edit field does to place its caret.
class TextMeasureContext {
public:
    explicit TextMeasureContext(FontSpec font) : font_(std::move(font)) {}

    /// The typographic size of the first `count` code units; for none, no width and the height of a line.
    SizeF MeasureCharacterRange(std::wstring_view text, size_t count) const;
    float MeasurePrefixWidth(std::wstring_view text, size_t count) const;

private:
    FontSpec font_;
};

}  // namespace vesk
