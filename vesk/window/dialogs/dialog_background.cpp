/*
 * Paints a window's background and gives its controls a matching one. A painter draws the whole
 * area once into a bitmap, which PatternBrush turns into a cached pattern brush. Erase fills the
 * window with that brush, and ColorControl returns it to static controls and buttons with its
 * origin shifted, so that the picture runs on behind them. The setters differ in the painter they
 * install, and each goes through SetPainter, which drops the cached brush and asks for a repaint.
 */
#include "vesk/window/dialog_background.h"

#include "vesk/graphics/picture.h"

namespace vesk {

void DialogBackground::Attach(Window& window) {
    // Drops earlier handlers first, so that attaching again does not answer a message twice. The
    // new ones capture this, so the object must stay at its address while they are registered.
    Detach();
    window_ = &window;
    handlers_ +=
        window.OnMessage(WM_ERASEBKGND, [this](WPARAM dc, LPARAM) { return Erase(reinterpret_cast<HDC>(dc)); });
    for (const UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORDLG, WM_CTLCOLORBTN}) {
        handlers_ += window.OnMessage(message, [this](WPARAM dc, LPARAM control) {
            return ColorControl(reinterpret_cast<HDC>(dc), reinterpret_cast<HWND>(control));
        });
    }
}

void DialogBackground::Detach() {
    handlers_.Clear();
    window_ = nullptr;
}

void DialogBackground::SetPainter(Painter painter) {
    painter_ = std::move(painter);
    transparent_ = false;
    Refresh();
}

void DialogBackground::SetSolid(COLORREF color) {
    SetPainter([color](DeviceContext& dc) { dc.FillPaintRect(color); });
}

// Only the handle is captured: the brush stays the caller's and must live as long as this painter
// is in use.
void DialogBackground::SetBrush(HBRUSH brush) {
    SetPainter([brush](DeviceContext& dc) { FillRect(dc.Dc(), &dc.PaintRect(), brush); });
}

void DialogBackground::SetPicture(Picture picture) {
    SetPainter([picture](DeviceContext& dc) {
        const ItemRect area = ItemRect::From(dc.PaintRect());
        // Shows wherever the picture leaves the area uncovered.
        dc.FillPaintRect(GetSysColor(COLOR_BTNFACE));
        DrawPicture(dc.Dc(), picture, area.x, area.y, area.width, area.height);
    });
}

void DialogBackground::SetGradient(GradientDirection direction, COLORREF first, COLORREF second) {
    SetPainter([=](DeviceContext& dc) {
        // Where the system cannot draw gradients the first colour stays.
        dc.FillPaintRect(first);
        dc.FillGradient(dc.PaintRect(), direction, first, second);
    });
}

void DialogBackground::SetParentColor() {
    // Asks the parent only when the pattern is drawn. If the parent's colour changes, the cached
    // brush keeps the old one until Refresh or a change of area.
    SetPainter([this](DeviceContext& dc) {
        const auto brush =
            reinterpret_cast<HBRUSH>(window_->Parent().Send(WM_CTLCOLORSTATIC, dc.Dc(), window_->Handle()));
        FillRect(dc.Dc(), &dc.PaintRect(), brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    });
}

void DialogBackground::SetTransparent() {
    SetPainter(nullptr);
    // Must follow SetPainter, which clears the flag. The repaint it requested is only queued, so
    // Erase already sees the new value.
    transparent_ = true;
}

void DialogBackground::Refresh() {
    pattern_.reset();
    if (window_ && window_->Exists()) {
        RedrawWindow(*window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

ItemRect DialogBackground::Area() const {
    const ItemRect client = window_->ClientRect();
    const int top = window_->CaptionToolbarHeight();
    return {0, top, client.width, client.height - top};
}

/// The whole background as a brush, in the window's client coordinates.
HBRUSH DialogBackground::PatternBrush() {
    const ItemRect area = Area();
    if (!painter_ || area.IsEmpty()) return nullptr;
    // The handle stays owned here and is valid until the next Refresh or change of area.
    if (pattern_ && area == patternArea_) return pattern_.get();

    pattern_.reset();
    const ClientDC screen(*window_);
    const UniqueDC memory(CreateCompatibleDC(screen.get()));
    // Made from the window's DC, as a new memory DC would yield a monochrome bitmap. It starts at
    // the client origin and not at the area's: with a client area of 400 by 300 and a toolbar of
    // 30, the area is 400 by 270 at y = 30 but the bitmap is 400 by 300. Brush and client
    // coordinates thus agree.
    patternBitmap_.reset(CreateCompatibleBitmap(screen.get(), area.Right(), area.Bottom()));
    if (!memory || !patternBitmap_) return nullptr;
    {
        // The block ends the selection before the brush is made from the bitmap.
        const SelectedObject selected(memory.get(), patternBitmap_.get());
        DeviceContext dc(memory.get(), area.ToRect());
        painter_(dc);
    }
    pattern_.reset(CreatePatternBrush(patternBitmap_.get()));
    patternArea_ = area;
    return pattern_.get();
}

LRESULT DialogBackground::Erase(HDC dc) {
    if (!transparent_) {
        const HBRUSH brush = PatternBrush();
        if (!brush) return NotHandled;
        // A control that paints its parent behind itself has shifted the origin.
        POINT origin = {};
        LPtoDP(dc, &origin, 1);
        SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
        const RECT area = Area().ToRect();
        FillRect(dc, &area, brush);
    }
    return window_->Reply(TRUE);
}

LRESULT DialogBackground::ColorControl(HDC dc, HWND control) {
    const HBRUSH brush = PatternBrush();
    if (!brush) return NotHandled;
    POINT origin = {};
    // Finds the window's origin as the control sees it. For a control at (20, 50) that is (-20,
    // -50), so the control's first pixel shows pixel (20, 50) of the pattern.
    MapWindowPoints(*window_, control, &origin, 1);
    LPtoDP(dc, &origin, 1);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(brush);
}

DialogBackground& AttachThemedBackground(Window& window, DialogBackground::Painter painter) {
    // The window takes ownership, so the returned reference must not be used after the window
    // object is gone.
    DialogBackground& background = window.AdoptObject(std::make_unique<DialogBackground>());
    background.Attach(window);
    background.SetPainter(std::move(painter));
    return background;
}

DialogBackground& AttachThemedBackground(Window& window, COLORREF color) {
    DialogBackground& background = AttachThemedBackground(window, DialogBackground::Painter());
    background.SetSolid(color);
    return background;
}

}  // namespace vesk
