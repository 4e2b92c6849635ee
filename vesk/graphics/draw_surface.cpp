#include "vesk/graphics/draw_surface.h"

#include "vesk/image/raster_image.h"

namespace vesk {
namespace {

LONG Scaled(LONG length, float factor) {
    return RoundFloat(std::trunc(static_cast<float>(length) * factor));
}

}  // namespace

PointF DrawSurface::GetLogicalScale(HDC dc) {
    SIZE window{};
    SIZE viewport{};
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    const auto ratio = [](LONG units, LONG pixels) {
        return pixels == 0 ? 0 : static_cast<float>(units) / static_cast<float>(pixels);
    };
    return {ratio(window.cx, viewport.cx), ratio(window.cy, viewport.cy)};
}

PointF DrawSurface::SetLogicalScale(HDC dc, PointF scale, ScaleMode mode) const {
    const PointF base = mode == ScaleMode::Relative ? GetLogicalScale(dc) : PointF{1, 1};
    return SetLogicalExtent(dc, {Scaled(width_, scale.x * base.x), Scaled(height_, scale.y * base.y)});
}

PointF DrawSurface::SetLogicalExtent(HDC dc, SIZE extent, ScaleMode mode) const {
    const PointF previous = GetLogicalScale(dc);
    if (mode == ScaleMode::Relative) {
        extent = {Scaled(extent.cx, previous.x), Scaled(extent.cy, previous.y)};
    }
    SetWindowExtEx(dc, extent.cx, extent.cy, nullptr);
    SetViewportExtEx(dc, width_, height_, nullptr);
    return previous;
}

BitmapCanvas::BitmapCanvas(RasterImage& image) : DrawSurface(image.Width(), image.Height()), context_(image) {}

}  // namespace vesk
