#pragma once

#include <functional>

#include "vesk/graphics/device_context.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/window.h"

namespace vesk {

/// A painted background that a dialog shares seamlessly with its labels, buttons and child panels.
class DialogBackground {
public:
    /// Paints the whole background into dc.PaintRect(). It runs again only after a resize or a Refresh.
    using Painter = std::function<void(DeviceContext& dc)>;

    /// Call from OnInit.
    void Attach(Window& window);
    void Detach();

    void SetPainter(Painter painter);
    void SetSolid(COLORREF color);
    /// The caller keeps the brush alive.
    void SetBrush(HBRUSH brush);
    void SetPicture(Picture picture);
    void SetGradient(GradientDirection direction, COLORREF first, COLORREF second);
    /// Whatever the parent gives its labels.
    void SetParentColor();
    /// Erasing leaves the pixels as they are.
    void SetTransparent();
    void Refresh();

private:
    ItemRect Area() const;
    HBRUSH PatternBrush();
    LRESULT Erase(HDC dc);
    LRESULT ColorControl(HDC dc, HWND control);

    Window* window_ = nullptr;
    Painter painter_;
    bool transparent_ = false;
    UniqueBitmap patternBitmap_;
    UniqueBrush pattern_;
    ItemRect patternArea_;
    ScopedHandlers handlers_;
};

/// Gives a window a background that lives as long as the window does.
DialogBackground& AttachThemedBackground(Window& window, DialogBackground::Painter painter);
DialogBackground& AttachThemedBackground(Window& window, COLORREF color);

}  // namespace vesk
