#pragma once

#include <optional>
#include <string_view>

#include "score/model/base/defaults.h"
#include "vesk/core/font_spec.h"
#include "vesk/core/geometry.h"
#include "vesk/core/strings.h"

// Fonts and measuring for the texts of a score. Any thread may call these.

namespace varnelo {

/// The face that new texts start with: the best of a few serif faces that is in the list, else empty.
WideString PickDefaultTextFont(const StringList& installedFaces);

/// PickDefaultTextFont for the fonts that were installed at the first call.
const WideString& GetDefaultTextFont();

/// Makes that face, and the watermark variant of this user, what new records start with. Call once at start-up.
void InitModelDefaults();

/// The same font in drawing units, at a multiple of its size.
FontSpec ScaledFontSpec(const FontSpec& source, float factor);

bool FontSpecSameSize(const FontSpec& a, const FontSpec& b);

/// The share of the font's size that MeasurePaddedText adds.
inline constexpr float TextPadding = 0.1666666f;

/// The typographic extent of a text, in the units of its font.
SizeF MeasureText(std::wstring_view text, const FontSpec& font);

/// The width of the text, or, when that is more than `limit`, the width of a beginning of it that is: of a long text
/// only what can be shown is measured. In the units of the font.
float MeasureTextWidthUpTo(std::wstring_view text, const FontSpec& font, float limit);

/// With room to spare to the right and below, so that no slanted letter is cut off.
SizeF MeasurePaddedText(std::wstring_view text, const FontSpec& font);

/// The longest beginning of the text that fits with "..." after it; nothing when the text needs no shortening. A single
/// character is never shortened.
std::optional<WideString> TruncateTextToWidth(std::wstring_view text, const FontSpec& font, float maxWidth);

}  // namespace varnelo
