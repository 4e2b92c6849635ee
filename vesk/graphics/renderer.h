#pragma once

#include <windows.h>

#include <memory>

#include "vesk/graphics/graphics_context.h"

namespace vesk {

enum class ClipOperation { Intersect, Exclude };

/// The back end of a GraphicsContext. Paints arrive simplified and are never none; fonts are in world units.
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void SetTransform(const Matrix4& transform) { transform_ = transform; }
    virtual void SetSmoothing(bool antialias, bool clearType) = 0;

    virtual void PushClip() = 0;
    /// Does nothing when no clip was pushed.
    virtual void PopClip() = 0;
    virtual void ResetClip() = 0;
    virtual void CombineClip(const GraphicsPath& path, ClipOperation operation) = 0;

    virtual void Clear(const Color& color) = 0;
    virtual void FillRect(const Paint& paint, const RectF& rect) = 0;
    virtual void FillPath(const Paint& paint, const GraphicsPath& path) = 0;
    virtual void StrokePath(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) = 0;
    virtual void DrawImage(const RasterImage& image, const RectF& rect, float opacity, ImageQuality quality) = 0;
    /// Unless overridden, fills the outlines of the glyphs.
    virtual void DrawText(const Paint& paint, std::wstring_view text, const FontSpec& font, const RectF& rect,
                          const TextFormat& format, TextSpacing spacing);
    virtual void Flush() {}

protected:
    const Matrix4& Transform() const { return transform_; }

private:
    Matrix4 transform_;
};

// All four give null for a target that they cannot draw on.
std::unique_ptr<Renderer> NewGdiPlusRenderer(HDC dc);
std::unique_ptr<Renderer> NewGdiPlusRenderer(RasterImage& image);
std::unique_ptr<Renderer> NewCoverageRenderer(HDC dc);
std::unique_ptr<Renderer> NewCoverageRenderer(RasterImage& image);

/// Whether horizontal and vertical lines stay so.
constexpr bool IsAxisAligned(const Matrix4& transform) {
    return transform.m[1] == 0 && transform.m[4] == 0;
}

constexpr bool IsTranslation(const Matrix4& transform) {
    return IsAxisAligned(transform) && transform.m[0] == 1 && transform.m[5] == 1;
}

GraphicsPath RectanglePath(const RectF& rect);

}  // namespace vesk
