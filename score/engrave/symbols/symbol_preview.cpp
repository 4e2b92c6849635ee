/*
 * Draws one breath mark or ornament by itself: both overloads look up the glyph for their code and
 * leave placing and colouring to DrawCentred.
 */
#include "score/engrave/symbols/symbol_preview.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"

namespace varnelo {
namespace {

constexpr Color HighlightColour{255, 0, 0};

void DrawCentred(Canvas& canvas, const Matrix4& transform, Glyph glyph, bool highlighted) {
    const GraphicsPath& outline = GetGlyphPath(glyph);
    // Leaves before the canvas is touched, so its transform stays as it was.
    if (outline.IsEmpty()) return;
    const PointF centre = GetGlyphBounds(glyph).Centre();
    Matrix4 placed = transform;
    // Brings the outline's centre to the origin on a copy of the caller's matrix. The canvas keeps
    // this placed transform after the call.
    placed.Translate(-centre.x, -centre.y);
    canvas.SetTransform(placed);
    canvas.FillPath(highlighted ? HighlightColour : colors::Black, outline);
}

}  // namespace

void DrawSymbolPreview(Canvas& canvas, const Matrix4& transform, BreathMarkKind kind, bool highlighted) {
    DrawCentred(canvas, transform, BreathMarkGlyph(kind), highlighted);
}

void DrawSymbolPreview(Canvas& canvas, const Matrix4& transform, Ornament ornament, bool highlighted) {
    DrawCentred(canvas, transform, OrnamentGlyph(ornament), highlighted);
}

}  // namespace varnelo
