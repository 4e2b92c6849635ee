#pragma once

#include <windows.h>

#include <string_view>

#include "vesk/core/color.h"
#include "vesk/core/font_spec.h"
#include "vesk/core/geometry.h"
#include "vesk/graphics/graphics_path.h"
#include "vesk/graphics/stroke_style.h"
#include "vesk/graphics/text_format.h"

namespace vesk {

class RasterImage;

/// The one target that pages draw on, be it a window, a bitmap, a printer or a PDF file.
///
/// Coordinates and pen widths are in the world units that the current transform sets up.
class Canvas {
public:
    explicit Canvas(bool output) : forOutput(output) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas() = default;

    /// The matrix applies to points before the current transform does.
    virtual void MultiplyTransform(const Matrix4& matrix) = 0;
    virtual void SetTransform(const Matrix4& matrix) = 0;
    virtual void Translate(float dx, float dy) = 0;
    /// Without a style the line is solid, with flat caps.
    virtual void StrokePath(const Color& color, const GraphicsPath& path, float width,
                            const StrokeStyle* style = nullptr) = 0;
    virtual void FillPath(const Color& color, const GraphicsPath& path) = 0;
    virtual void FillRect(const Color& color, float x, float y, float width, float height) = 0;
    virtual void DrawLine(const PointF& from, const PointF& to, const Color& color, float width) = 0;
    void DrawLineXY(float x1, float y1, float x2, float y2, const Color& color, float width) {
        DrawLine({x1, y1}, {x2, y2}, color, width);
    }
    virtual void SetFont(const FontSpec& font) = 0;
    /// Typographic text in the current font.
    virtual void DrawText(const Color& color, std::wstring_view text, const TextFormat& format, const RectF& rect) = 0;
    /// The whole image, stretched into the rectangle.
    virtual void DrawImage(const RasterImage& image, float x, float y, float width, float height) = 0;

    /// True for print, print preview and exports, where editing aids are left out.
    bool forOutput;
};

}  // namespace vesk
