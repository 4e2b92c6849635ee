#pragma once

#include <array>
#include <optional>

#include "vesk/core/font_spec.h"

namespace vesk {

/// One of the fourteen fonts that every PDF viewer has.
struct StandardFont {
    static constexpr uint8_t FirstCode = ' ';
    using Widths = std::array<uint16_t, 256 - FirstCode>;

    std::string_view name;
    const Widths& widths;   ///< Thousandths of the em, from FirstCode on; 0 where there is no glyph.
    bool symbolic = false;  ///< Has an encoding of its own instead of Windows-1252.

    /// Nothing when the font has no glyph for the character.
    std::optional<uint8_t> Encode(char32_t character) const;
    /// In ems.
    float WidthOf(std::string_view codes) const;
};

/// The standard font that stands for a face in a style; null when there is none.
const StandardFont* FindStandardFont(const FontSpec& font);

}  // namespace vesk
