#pragma once

#include <array>

#include "score/engrave/symbols/glyph.h"

namespace varnelo {

/// Where the symbol's origin lies in its file.
enum class OutlineOrigin { Top, OneStaffDown };

struct GlyphOutlineRow {
    const wchar_t* displayName;
    const wchar_t* fileName;
    OutlineOrigin origin;
};

/// Indexed by Glyph.
extern const std::array<GlyphOutlineRow, GlyphCount> GlyphOutlineTable;

}  // namespace varnelo
