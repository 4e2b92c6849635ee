#pragma once

#include <array>

#include "score/engrave/symbols/glyph.h"
#include "score/model/namespace.h"
#include "vesk/core/geometry.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/graphics_path.h"

namespace varnelo {

/// An outline and the bounds of its ink, in staff units: 1.0 is the height of a five-line staff.
struct GlyphEntry {
    GraphicsPath path;
    RectF bounds;
};

struct GlyphCache {
    std::array<GlyphEntry, GlyphCount + 1> glyphs;
    /// The numbers of time signatures. Zero has no digits.
    std::array<GlyphEntry, 100> numbers;
    /// What could not be loaded, in the user's language; empty when all is well. Those symbols are blank.
    WideString report;
};

GlyphCache ImportGlyphOutlines(const WideString& folder);

/// The outlines that came with the program. They are read at the first call and never change, so any thread may use
/// them.
const GlyphCache& InstalledGlyphs();

const GraphicsPath& GetGlyphPath(Glyph glyph);
const RectF& GetGlyphBounds(Glyph glyph);

/// The last two digits of a number.
const GraphicsPath& GetNumberPath(int number);
const RectF& GetNumberBounds(int number);

}  // namespace varnelo
