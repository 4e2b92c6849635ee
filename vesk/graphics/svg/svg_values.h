#pragma once

#include <optional>
#include <vector>

#include "vesk/core/color.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/graphics_path.h"

// The small languages of SVG's attribute values. A cursor is the text still to be read; a successful call shortens it.

namespace vesk {

struct SvgLength {
    float value = 0;  ///< User units, or a fraction when `percent` is set.
    bool percent = false;

    float Resolve(float whole) const { return percent ? value * whole : value; }
};

void SkipSvgSeparators(std::wstring_view& cursor);
std::optional<float> ReadSvgNumber(std::wstring_view& cursor);
/// Up to the first thing that is no number.
std::vector<float> ParseSvgNumbers(std::wstring_view text);
std::optional<SvgLength> ReadSvgLength(std::wstring_view& cursor, float fontSize);

/// Opaque.
std::optional<Color> ParseSvgColor(std::wstring_view text);
std::optional<Color> FindSvgColorName(std::wstring_view name);
/// The id in "url(#id)"; empty for anything else.
std::wstring_view ParseSvgUrl(std::wstring_view text);
Matrix4 ParseSvgTransformList(std::wstring_view text);
/// As far as the data is well formed.
GraphicsPath ParseSvgPathData(std::wstring_view text);

}  // namespace vesk
