/*
 * Translates window messages into calls on the view. Mouse messages go through the view's OnMouse
 * together with the handle method to call, while wheel and scroll bar messages become pixel
 * distances for ScrollBy. A left press takes the capture and sets a flag; the release or the loss
 * of the capture clears it, whichever comes first, so the handle hears of one ending only. In the
 * other direction, the scroll bars are set from the viewport's state.
 */
#include "editor/view/view_window.h"

#include <cmath>

#include "editor/view/score_editor_view.h"
#include "vesk/window/scroll_bars.h"

namespace varnelo {
namespace {

constexpr int ScrollLinePixels = 32;  // At 96 dpi.
constexpr float WheelZoomFactor = 1.2f;

}  // namespace

void ViewWindow::Create(Window& owner, ItemId id) {
    PaintedControl::Create(owner, id, WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    SetWantsAllKeys(true);
}

void ViewWindow::Close() {
    // Cleared first, because DestroyWindow sends messages while it runs, and a lost capture must
    // not reach the handle as a broken-off drag.
    leftDown_ = false;
    if (Exists()) DestroyWindow(*this);
}

void ViewWindow::UpdateScrollBars() {
    if (!Exists()) return;
    const Viewport& viewport = view_.GetViewport();
    const RECT range = viewport.ScrollRange();
    // A scroll bar counts from 0 here and includes its last value, hence the subtractions: a range
    // of -24 to 1000 becomes 0 to 1023, and position 76 becomes 100.
    const auto update = [&](int bar, LONG low, LONG high, LONG page, LONG position) {
        // The bars stay when they are not needed: one that came or went would change the size that they depend on.
        const SCROLLINFO info = {sizeof info,
                                 SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                                 0,
                                 high - low - 1,
                                 static_cast<UINT>(page),
                                 position - low};
        SetScrollInfo(*this, bar, &info, TRUE);
    };
    update(SB_HORZ, range.left, range.right, Width(), viewport.ScrollPosition().x);
    update(SB_VERT, range.top, range.bottom, Height(), viewport.ScrollPosition().y);
}

void ViewWindow::ShiftPixels(int dx, int dy) {
    if (!Exists() || (dx == 0 && dy == 0)) return;
    ScrollWindowEx(*this, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
}

LRESULT ViewWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        OnScrollBar(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    }
    return SmoothControl::WindowProc(message, wParam, lParam);
}

void ViewWindow::DrawContent(GraphicsContext& context) {
    view_.Paint(context);
}

void ViewWindow::OnSize() {
    view_.SetClientSize({Width(), Height()}, GetDpi());
}

void ViewWindow::OnMouseMove(POINT point) {
    view_.OnMouse(point, &EditHandle::OnMouseMove);
}

void ViewWindow::OnMouseLeave() {
    if (leftDown_) return;
    view_.OnMouse(view_.MousePixel(), &EditHandle::OnMouseLeave);
    view_.ClearHover();
}

void ViewWindow::OnLButtonDown(POINT point) {
    SetFocus(*this);
    SetCapture(*this);
    // Set before the handle runs: if the press opens a dialog, OnKillFocus needs the flag to give
    // up the capture.
    leftDown_ = true;
    view_.OnMouse(point, &EditHandle::OnLeftDown);
}

void ViewWindow::OnLButtonDoubleClick(POINT point) {
    SetCapture(*this);
    leftDown_ = true;
    view_.OnMouse(point, &EditHandle::OnDoubleClick);
}

void ViewWindow::OnLButtonUp(POINT point) {
    // A release without its press is what is left of a click in a dialog or menu that has closed.
    if (!std::exchange(leftDown_, false)) return;
    // The flag is already down, so the capture change that this call brings about is not passed to
    // the handle as a loss.
    ReleaseCapture();
    view_.OnMouse(point, &EditHandle::OnLeftUp);
}

void ViewWindow::OnCaptureLost() {
    if (std::exchange(leftDown_, false)) view_.OnMouse(view_.MousePixel(), &EditHandle::OnCaptureLost);
}

void ViewWindow::OnKillFocus() {
    // A dialog that a press opened must get the mouse.
    if (leftDown_) ReleaseCapture();
}

void ViewWindow::OnRButtonDown(POINT point) {
    SetFocus(*this);
    // When the press ends a tool, the release must not open the menu of the selection tool.
    const Tool tool = view_.CurrentTool();
    view_.OnMouse(point, &EditHandle::OnRightDown);
    rightDown_ = view_.CurrentTool() == tool;
}

void ViewWindow::OnRButtonUp(POINT point) {
    if (std::exchange(rightDown_, false)) view_.OnMouse(point, &EditHandle::OnRightUp);
}

// A full notch of 120 at three lines and 96 dpi gives 3 * 32 = 96 pixels, and a delta of 30 from a
// finer wheel gives 24. The setting for whole pages is a marker and not a count, so it is sorted
// out before the multiplication.
int ViewWindow::WheelPixels(int delta) const {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int notch = lines == WHEEL_PAGESCROLL ? Height() : static_cast<int>(lines) * ScaleForDpi(ScrollLinePixels);
    return MulDiv(delta, notch, WHEEL_DELTA);
}

void ViewWindow::OnMouseWheel(POINT point, int delta) {
    if (view_.OnWheel(point, delta)) return;
    const KeyCode modifiers = ReadModifierKeys();
    if (modifiers & CtrlKey) {
        // As a power, two half notches of 60 zoom by as much as one of 120, a factor of 1.2.
        view_.ZoomBy(std::pow(WheelZoomFactor, static_cast<float>(delta) / WHEEL_DELTA), point);
    } else if (modifiers & ShiftKey) {
        view_.ScrollBy(-WheelPixels(delta), 0);
    } else {
        view_.ScrollBy(0, -WheelPixels(delta));
    }
    // The content may have moved under a mouse that stood still, so the handle is told the
    // position again.
    if (IsMouseInside()) OnMouseMove(point);
}

void ViewWindow::OnMouseHWheel(POINT point, int delta) {
    view_.ScrollBy(WheelPixels(delta), 0);
    if (IsMouseInside()) OnMouseMove(point);
}

void ViewWindow::OnScrollBar(int bar, int code) {
    const bool vertical = bar == SB_VERT;
    const int line = ScaleForDpi(ScrollLinePixels);
    const int page = std::max((vertical ? Height() : Width()) - line, line);
    // The bar counts from its low end and the view from the scene's origin, so only the difference
    // is passed on.
    const int distance = ScrollTarget(*this, bar, code, line, page) - GetScrollPos(*this, bar);
    view_.ScrollBy(vertical ? 0 : distance, vertical ? distance : 0);
}

bool ViewWindow::OnKeyDown(KeyCode key) {
    return view_.OnKeyDown(key);
}

void ViewWindow::OnKeyUp(KeyCode key) {
    view_.OnKeyUp(key);
}

void ViewWindow::OnChar(wchar_t character) {
    view_.OnCharacter(character);
}

}  // namespace varnelo
