#pragma once

#include <windows.h>

#include "vesk/core/geometry.h"
#include "vesk/graphics/graphics_context.h"

namespace vesk {

/// Whether a new logical scale replaces the current one or multiplies it.
enum class ScaleMode { Absolute, Relative };

/// A drawing area of known size in device pixels.
class DrawSurface {
public:
    DrawSurface() = default;
    DrawSurface(int width, int height) : width_(width), height_(height) {}
    virtual ~DrawSurface() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }

    /// Logical units per pixel of a device context in a scaled mapping mode. The setters return the previous scale.
    static PointF GetLogicalScale(HDC dc);
    PointF SetLogicalScale(HDC dc, PointF scale, ScaleMode mode = ScaleMode::Absolute) const;
    PointF SetLogicalExtent(HDC dc, SIZE extent, ScaleMode mode = ScaleMode::Absolute) const;

protected:
    void SetSurfaceSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    int width_ = 0;
    int height_ = 0;
};

/// An off-screen surface over the pixels of an image, which it does not own. Put a GdiPlusCanvas over its context to
/// draw a page on it.
class BitmapCanvas : public DrawSurface {
public:
    explicit BitmapCanvas(RasterImage& image);

    GraphicsContext& Context() { return context_; }

private:
    GraphicsContext context_;
};

}  // namespace vesk
