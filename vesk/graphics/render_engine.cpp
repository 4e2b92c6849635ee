/*
 * Chooses the drawing engine on first use, by testing whether GDI+ really smooths, and lets a
 * ScopedRenderEngine replace it for a time. The choice is shared by the whole process and each
 * scope restores the value that it found, so scopes must end in reverse order.
 */
#include "vesk/graphics/render_engine.h"

#include <atomic>

#include "renderer.h"
#include "vesk/image/gdiplus_session.h"
#include "vesk/image/raster_image.h"

namespace vesk {
namespace {

/// Fills a triangle and looks for a pixel on its slope that is partly covered.
bool GdiPlusSmooths() {
    constexpr int side = 8;
    const GdiPlusSession session;
    RasterImage image(PixelFormat::Bgra32, side, side);
    const std::unique_ptr<Renderer> renderer = NewGdiPlusRenderer(image);
    if (!renderer) {
        return false;
    }
    GraphicsPath triangle;
    triangle.AddPolygon(std::array<PointF, 3>{{{0, 0}, {side, side}, {0, side}}});
    renderer->FillPath(colors::Black, triangle);
    renderer->Flush();

    std::array<Color, side> row;
    image.ReadRow(side / 2, row);
    // In row 4 the slope runs from x = 4 to 5, so pixel 4 should be about half covered.
    return std::ranges::any_of(row, [](Color pixel) { return pixel.alpha != 0 && !pixel.IsOpaque(); });
}

std::atomic<RenderEngine>& ChosenEngine() {
    static std::atomic<RenderEngine> engine = GdiPlusSmooths() ? RenderEngine::GdiPlus : RenderEngine::Coverage;
    return engine;
}

}  // namespace

RenderEngine ActiveRenderEngine() {
    return ChosenEngine();
}

ScopedRenderEngine::ScopedRenderEngine(RenderEngine engine) : previous_(ChosenEngine().exchange(engine)) {}

ScopedRenderEngine::~ScopedRenderEngine() {
    ChosenEngine() = previous_;
}

}  // namespace vesk
