#pragma once

namespace vesk {

/// Who draws and measures: GDI+, or our own rasteriser where GDI+ ignores its smoothing mode (as Wine's does).
enum class RenderEngine { GdiPlus, Coverage };

/// Found out by trying, on first use.
RenderEngine ActiveRenderEngine();

/// Overrides the choice for the whole process while it lives, so that both engines can be checked on one platform.
class ScopedRenderEngine {
public:
    explicit ScopedRenderEngine(RenderEngine engine);
    ScopedRenderEngine(const ScopedRenderEngine&) = delete;
    ScopedRenderEngine& operator=(const ScopedRenderEngine&) = delete;
    ~ScopedRenderEngine();

private:
    RenderEngine previous_;
};

}  // namespace vesk
