/*
 * Draws text for back ends without text output of their own, by filling the glyph outlines within
 * a temporary clip.
 */
#include "renderer.h"

#include "text/text_layout.h"

namespace vesk {

void Renderer::DrawText(const Paint& paint, std::wstring_view text, const FontSpec& font, const RectF& rect,
                        const TextFormat& format, TextSpacing spacing) {
    TextBlock block = LayOutText(text, font, rect, format, spacing);
    if (IsTranslation(transform_)) {
        // Text sized in pixels is much sharper with its baseline between two rows.
        const float shift = transform_.TransformPoint({}).y;
        for (TextLine& line : block.lines) {
            // Rounded in device pixels, then moved back: with a shift of 0.3 a baseline at 10.4
            // goes to 10.7, which lands on 11.
            line.origin.y = std::round(line.origin.y + shift) - shift;
        }
    }
    // With winding, overlapping parts of glyphs stay filled.
    GraphicsPath outlines(FillMode::Winding);
    AppendTextOutlines(outlines, block, font);

    PushClip();
    if (block.clip) {
        CombineClip(RectanglePath(*block.clip), ClipOperation::Intersect);
    }
    FillPath(paint, outlines);
    PopClip();
}

GraphicsPath RectanglePath(const RectF& rect) {
    GraphicsPath path;
    path.AddPolygon(
        std::array{rect.TopLeft(), PointF{rect.right, rect.top}, rect.BottomRight(), PointF{rect.left, rect.bottom}});
    return path;
}

}  // namespace vesk
