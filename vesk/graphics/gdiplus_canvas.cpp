/*
 * Passes canvas calls on to the context in context_, which does the drawing. The canvas adds no
 * state of its own in these methods, so transform and font stay in force there from one call to
 * the next.
 */
#include "vesk/graphics/gdiplus_canvas.h"

namespace vesk {

void GdiPlusCanvas::MultiplyTransform(const Matrix4& matrix) {
    context_.MultiplyTransform(matrix);
}

void GdiPlusCanvas::SetTransform(const Matrix4& matrix) {
    context_.SetTransform(matrix);
}

void GdiPlusCanvas::Translate(float dx, float dy) {
    context_.Translate(dx, dy);
}

void GdiPlusCanvas::StrokePath(const Color& color, const GraphicsPath& path, float width, const StrokeStyle* style) {
    context_.StrokePath(color, path, width, style);
}

void GdiPlusCanvas::FillPath(const Color& color, const GraphicsPath& path) {
    context_.FillPath(color, path);
}

void GdiPlusCanvas::FillRect(const Color& color, float x, float y, float width, float height) {
    context_.FillRect(color, x, y, width, height);
}

// The line goes out as a path and not through the context's line drawing, so its coordinates are
// used as given and are not moved onto pixel centres.
void GdiPlusCanvas::DrawLine(const PointF& from, const PointF& to, const Color& color, float width) {
    GraphicsPath line;
    line.AddLineBetween(from, to);
    context_.StrokePath(color, line, width);
}

void GdiPlusCanvas::SetFont(const FontSpec& font) {
    context_.SetFont(font);
}

// Text is drawn with typographic spacing, without the side padding of the formatted variants.
void GdiPlusCanvas::DrawText(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect) {
    context_.DrawTextTypographic(rect, format, text, color);
}

void GdiPlusCanvas::DrawImage(const RasterImage& image, float x, float y, float width, float height) {
    context_.DrawRasterImage(image, x, y, width, height);
}

}  // namespace vesk
