/*
 * Lets code written against the abstract Canvas draw through a GraphicsContext that the caller
 * supplies, while Context() gives access to what Canvas does not offer.
 */
#pragma once

#include "vesk/graphics/canvas.h"
#include "vesk/graphics/graphics_context.h"

namespace vesk {

/// A Canvas on a window, bitmap or printer. It lives for one drawing pass and does not own its context.
class GdiPlusCanvas final : public Canvas {
public:
    // The flag goes straight to the base class; it is false unless the caller asks otherwise,
    // whereas PdfCanvas always passes true.
    explicit GdiPlusCanvas(GraphicsContext& context, bool output = false) : Canvas(output), context_(context) {}

    GraphicsContext& Context() const { return context_; }

    void MultiplyTransform(const Matrix4& matrix) override;
    void SetTransform(const Matrix4& matrix) override;
    void Translate(float dx, float dy) override;
    // Default arguments follow the static type, so calls made directly on this class need the
    // default repeated here.
    void StrokePath(const Color& color, const GraphicsPath& path, float width,
                    const StrokeStyle* style = nullptr) override;
    void FillPath(const Color& color, const GraphicsPath& path) override;
    void FillRect(const Color& color, float x, float y, float width, float height) override;
    void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) override;
    void SetFont(const FontSpec& font) override;
    void DrawText(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect) override;
    void DrawImage(const RasterImage& image, float x, float y, float width, float height) override;

private:
    // Bound once at construction: the context must outlive the canvas, and one canvas cannot be
    // assigned to another.
    GraphicsContext& context_;
};

}  // namespace vesk
