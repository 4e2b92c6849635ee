/*
 * Draws mouse cursors that pair a small pointer with the symbol a tool places. `ToolCursor` picks
 * one of three ways to paint, for C clefs, for pedal lines with hooks and for plain rows of
 * glyphs, and `DrawCursor` runs it on a bitmap and adds the pointer. Painting works in a square of
 * 32 units, which is scaled to the system's cursor size. Each result is kept in a map, so a tool's
 * cursor is drawn once.
 */
#include "editor/view/tools/tool_cursors.h"

#include <functional>
#include <map>
#include <vector>

#include "editor/vocabulary/code_runs.h"
#include "score/engrave/scene/painter.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/model/markings/range_marking.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/image/raster_image.h"

namespace varnelo {
namespace {

// In the pixels of a cursor of the usual size.
constexpr float UsualSize = 32;
// The tip comes first; it is also the hot spot.
constexpr PointF Pointer[]{{1, 1}, {10, 4}, {4, 10}};
constexpr RectF SymbolBox{9, 8, 31, 31};
// Caps the scale, so that a small glyph is not blown up to fill its box.
constexpr float LargestStaffHeight = 24;
constexpr float HaloWidth = 2;

std::vector<Glyph> KeyGlyphs(Key key) {
    const int count = KeyAccidentalCount(key);
    if (count == 0) return {Glyph::Natural};
    // Three accidentals give the digit 3 and the accidental's sign. This needs the digit glyphs to
    // follow one another from `Digit0`.
    return {static_cast<Glyph>(static_cast<int>(Glyph::Digit0) + count), AccidentalGlyph(KeyAccidental(key))};
}

/// For the pedal lines without hooks: the sign and its release, or the release alone.
std::vector<Glyph> PedalGlyphs(int subtype) {
    if (subtype == static_cast<int>(PedalStyle::SignAndRelease)) return {Glyph::Pedal, Glyph::PedalUp};
    return {Glyph::PedalUp};
}

std::vector<Glyph> ToolGlyphs(Tool tool) {
    using enum Tool;
    if (ClefTools.Contains(tool)) return {ClefGlyph(ClefTools.CodeOf(tool))};
    if (KeyTools.Contains(tool)) return KeyGlyphs(KeyTools.CodeOf(tool));
    if (IsToolIn(tool, FirstPedalLine, LastPedalLine)) return PedalGlyphs(ToolIndex(tool, FirstPedalLine));
    if (OctaveLineTools.Contains(tool)) return {OctaveMarkGlyph(OctaveLineTools.CodeOf(tool))};
    return {};
}

/// The white edge keeps it legible over the music.
void PaintGlyphIn(const Painter& painter, Glyph glyph, const RectF& box) {
    const RectF& ink = GetGlyphBounds(glyph);
    // Without ink there is nothing to draw, and the scale below would divide by zero.
    if (ink.IsEmpty()) return;
    const float scale = std::min({box.Width() / ink.Width(), box.Height() / ink.Height(), LargestStaffHeight});
    // The shifts put the centre of the ink, not the glyph's origin, on the centre of the box.
    const Painter fitted = painter.At(box.Centre()).Scaled(scale).At(-ink.Centre());
    // The painter multiplies by the scale, so the width is divided by it first: at scale 20 the
    // pen is 0.1 wide and comes out as 2. The fill comes later and covers the inner half of the
    // stroke.
    fitted.Coloured(colors::White).Stroke(GetGlyphPath(glyph), HaloWidth / scale, Pen::Round);
    fitted.Fill(glyph);
}

void PaintGlyphs(const Painter& painter, const std::vector<Glyph>& glyphs) {
    // The glyphs share the width equally, 11 units each for two. The list must not be empty.
    const float width = SymbolBox.Width() / static_cast<float>(glyphs.size());
    RectF cell = RectF::FromSize(SymbolBox.left, SymbolBox.top, width, SymbolBox.Height());
    for (const Glyph glyph : glyphs) {
        PaintGlyphIn(painter, glyph, cell);
        cell = cell.OffsetCopy(width, 0);
    }
}

/// Alto and tenor share their sign and differ in the line that it marks, so it stands on a short staff.
void PaintCClef(const Painter& painter, Clef clef) {
    constexpr int LineCount = 5;
    // The box is 23 high, so a gap is about 3.3. The lines run from about 27.7 up to 14.6, which
    // leaves one gap below and two above for a sign that reaches past the staff.
    const float gap = SymbolBox.Height() / 7;
    const float bottomLine = SymbolBox.bottom - gap;
    for (int line = 0; line < LineCount; ++line) {
        const float y = bottomLine - gap * static_cast<float>(line);
        painter.Line({SymbolBox.left, y}, {SymbolBox.right, y}, 1);
    }
    // Staff positions count lines and spaces, two to a gap.
    const float centre = bottomLine - gap * static_cast<float>(ClefOffset(clef)) / 2;
    PaintGlyphIn(painter, Glyph::CClef, RectF::FromSize(SymbolBox.left, centre - 2 * gap, SymbolBox.Width(), 4 * gap));
}

/// A line of one of the styles with hooks, as it is drawn: the sign where it has one, then the line and its hooks.
void PaintPedalLine(const Painter& painter, PedalStyle style) {
    constexpr float HookHeight = 6;
    constexpr float SlantWidth = 3;
    constexpr float SignWidth = 13;
    const float line = SymbolBox.bottom - 3;
    std::vector<PointF> points;
    if (style == PedalStyle::SlantedHooks) {
        points = {{SymbolBox.left, line - HookHeight}, {SymbolBox.left + SlantWidth, line}};
    } else {
        PaintGlyphIn(painter, Glyph::Pedal, RectF::FromSize(SymbolBox.left, line - 8, SignWidth, 8));
        points = {{SymbolBox.left + SignWidth + 1, line}};
    }
    // An upright hook rises at x 31 from 28 to 22; a slanted one leaves the line at x 28 and
    // reaches the same top.
    const float slant = style == PedalStyle::SignAndHook ? 0 : SlantWidth;
    points.insert(points.end(), {{SymbolBox.right - slant, line}, {SymbolBox.right, line - HookHeight}});
    // Three wide under a line of one, which leaves a white edge of 1 on either side.
    painter.Coloured(colors::White).Polyline(points, 1 + HaloWidth, Pen::Round);
    painter.Polyline(points, 1);
}

std::optional<PedalStyle> HookedPedalStyle(Tool tool) {
    if (!IsToolIn(tool, Tool::FirstPedalLine, Tool::LastPedalLine)) return std::nullopt;
    const auto style = static_cast<PedalStyle>(ToolIndex(tool, Tool::FirstPedalLine));
    if (style == PedalStyle::SignAndHook || style == PedalStyle::SignAndSlantedHook ||
        style == PedalStyle::SlantedHooks) {
        return style;
    }
    return std::nullopt;
}

bool IsCClef(Tool tool) {
    return tool == ClefTools.IdOf(Clef::Alto) || tool == ClefTools.IdOf(Clef::Tenor);
}

UniqueIcon DrawCursor(const std::function<void(const Painter&)>& paintSymbol) {
    const int size = GetSystemMetrics(SM_CXCURSOR);
    // A system cursor of 48 pixels gives a scale of 1.5.
    const float scale = static_cast<float>(size) / UsualSize;
    RasterImage image(PixelFormat::Bgra32, size, size);
    image.Erase();
    {
        // The canvas and its context end with this block, before the image is made into a cursor.
        GraphicsContext context(image);
        GdiPlusCanvas canvas(context);
        const Painter painter = Painter(canvas, {}, colors::Black).Scaled(scale);
        paintSymbol(painter);
        // The tip is the middle point, so the white edge follows the two sides that meet there and
        // leaves the back open. The pointer is painted after the symbol and stays on top of it.
        painter.Coloured(colors::White).Polyline(std::array{Pointer[1], Pointer[0], Pointer[2]}, HaloWidth, Pen::Round);
        painter.FillPolygon(Pointer);
    }
    return RasterImageToCursor(image, {RoundFloat(Pointer[0].x * scale), RoundFloat(Pointer[0].y * scale)});
}

}  // namespace

HCURSOR ToolCursor(Tool tool) {
    static std::map<Tool, UniqueIcon> cursors;
    // The entry is made before anything is drawn. A tool without a symbol keeps it empty, so later
    // calls return null without searching again. The map owns the cursors; callers must not
    // destroy them.
    const auto [entry, isNew] = cursors.try_emplace(tool);
    if (!isNew) return entry->second.get();
    // The special drawings are tried first, because `ToolGlyphs` would accept these tools too and
    // show them as plain glyphs.
    if (IsCClef(tool)) {
        const Clef clef = ClefTools.CodeOf(tool);
        entry->second = DrawCursor([clef](const Painter& painter) { PaintCClef(painter, clef); });
    } else if (const std::optional<PedalStyle> style = HookedPedalStyle(tool)) {
        entry->second = DrawCursor([style](const Painter& painter) { PaintPedalLine(painter, *style); });
    } else if (const std::vector<Glyph> glyphs = ToolGlyphs(tool); !glyphs.empty()) {
        entry->second = DrawCursor([&glyphs](const Painter& painter) { PaintGlyphs(painter, glyphs); });
    }
    return entry->second.get();
}

}  // namespace varnelo
