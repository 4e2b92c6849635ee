#pragma once

#include <cstdint>

#include "vesk/core/flags.h"
#include "vesk/core/geometry.h"
#include "vesk/core/strings.h"

namespace vesk {

enum class FontSizeUnit : int32_t { Unset = 0, Points = 1, Pixels = 2, Millimetres = 3, DrawingUnits = 4 };

enum class FontStyle : uint32_t { Regular = 0, Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
VESK_FLAGS(FontStyle);

/// Names a font without creating one.
struct FontSpec {
    WideString face;
    float size = 1;
    FontSizeUnit sizeUnit = FontSizeUnit::Unset;
    float scale = 1;
    FontStyle style = FontStyle::Regular;

    FontSpec() = default;
    FontSpec(std::wstring_view faceName, float fontSize, FontSizeUnit unit, FontStyle fontStyle = FontStyle::Regular)
        : face(faceName.substr(0, MaxShortTextLength)), size(fontSize), sizeUnit(unit), style(fontStyle) {}

    bool Has(FontStyle flag) const { return HasFlag(style, flag); }
    void Set(FontStyle flag, bool on) { style = on ? style | flag : style & ~flag; }

    bool operator==(const FontSpec& other) const {
        return face == other.face && NearlyEqualEpsilon(size, other.size) && sizeUnit == other.sizeUnit &&
               NearlyEqualEpsilon(scale, other.scale) && style == other.style;
    }
};

}  // namespace vesk
