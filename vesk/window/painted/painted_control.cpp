/*
 * Gives a C++ object the messages of a window and turns them into operations that derived controls
 * override. Bind stores the object in the window's user data, ClassProc finds it there, and
 * WindowProc, RouteState and RouteMouse pass each message on in turn until one deals with it.
 * Painting goes through a memory buffer to Draw. The scrollable variant keeps the scroll bars in
 * step with the content and moves the pixels already drawn.
 */
#include "vesk/window/painted_control.h"

#include <algorithm>

#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/base/mouse_routing.h"
#include "vesk/window/scroll_bars.h"
#include "vesk/window/window.h"

namespace vesk {

void RegisterPaintedControlClass(const wchar_t* className) {
    const WNDCLASSW windowClass = {.style = CS_DBLCLKS,
                                   .lpfnWndProc = PaintedControl::ClassProc,
                                   .hInstance = GetModuleHandleW(nullptr),
                                   .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                                   .lpszClassName = className};
    WNDCLASSW registered = {};
    // Registering a name twice would fail, so a class already known to this module is kept.
    if (!GetClassInfoW(windowClass.hInstance, className, &registered)) RegisterClassW(&windowClass);
}

void RegisterPaintedControlClass() {
    [[maybe_unused]] static const bool registered = (RegisterPaintedControlClass(PaintedControlClass), true);
}

LRESULT CALLBACK PaintedControl::ClassProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* const control = reinterpret_cast<PaintedControl*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    // Without an object, as during window creation before Bind, messages get the default
    // treatment. WM_NCDESTROY is the window's last message, so the object lets go of the handle
    // there.
    if (control && message != WM_NCDESTROY) return control->WindowProc(message, wParam, lParam);
    if (control) control->Detach();
    return DefWindowProcW(handle, message, wParam, lParam);
}

PaintedControl::PaintedControl(const wchar_t* windowClass)
    : windowClass_(windowClass), cursor_(LoadCursorW(nullptr, IDC_ARROW)) {
    if (windowClass == PaintedControlClass) {
        RegisterPaintedControlClass();
    } else {
        RegisterPaintedControlClass(windowClass);
    }
}

PaintedControl::~PaintedControl() {
    // The handle is noted first because Detach clears it along with ownsWindow_. Destroying comes
    // after Detach, so that the window's last messages no longer reach this half-destroyed object.
    const HWND owned = ownsWindow_ ? Handle() : nullptr;
    Detach();
    if (owned) DestroyWindow(owned);
}

void PaintedControl::Create(Window& owner, ItemId id, DWORD style, DWORD extendedStyle) {
    Bind(owner, owner.CreateChildControl(id, windowClass_, {}, style, extendedStyle));
    // Set after Bind, whose call to Detach clears the flag. If creation failed, the handle is null
    // and the destructor destroys nothing.
    ownsWindow_ = true;
}

void PaintedControl::CreateIn(Window& owner, HWND parent, ItemId id, DWORD style) {
    // The window becomes a child of parent, while NotifyOwner still reports to owner.
    Bind(owner, DialogItems(parent).CreateChildControl(id, windowClass_, {}, style));
    ownsWindow_ = true;
}

void PaintedControl::Attach(Window& owner, ItemId id) {
    // The window existed before, so ownsWindow_ stays false and the destructor leaves it alive.
    Bind(owner, owner.Item(id));
}

void PaintedControl::Bind(Window& owner, HWND handle) {
    Detach();
    if (!handle) return;
    owner_ = &owner;
    SetHandle(handle);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A WM_SIZE sent during creation came before the object was linked, so the size is read here,
    // in time for OnAttached.
    UpdateSize();
    OnAttached();
}

void PaintedControl::Detach() {
    // The window itself lives on and falls back to default handling.
    if (Exists()) SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
    SetHandle(nullptr);
    font_ = nullptr;
    ownsWindow_ = mouseInside_ = false;
}

void PaintedControl::UpdateSize() {
    const ItemRect client = ClientRect();
    size_ = {client.width, client.height};
}

void PaintedControl::SetControlCursor(HCURSOR cursor) {
    cursor_ = cursor;
    // Outside the control the cursor belongs to another window; the new one then waits for the
    // next WM_SETCURSOR.
    if (mouseInside_) SetCursor(cursor);
}

void PaintedControl::NotifyOwner(int notification) const {
    if (owner_) owner_->Send(WM_COMMAND, MAKEWPARAM(Id(), notification), Handle());
}

void PaintedControl::TrackMouse() const {
    // A request lapses once its message arrives, so RouteMouse asks again on each entry and after
    // each hover.
    TRACKMOUSEEVENT request = {sizeof request, TME_HOVER | TME_LEAVE, Handle(), HOVER_DEFAULT};
    TrackMouseEvent(&request);
}

LRESULT PaintedControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An operation may destroy this object, so no member is touched after calling one.
    const HWND handle = Handle();
    const auto key = static_cast<KeyCode>(wParam);
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_PRINTCLIENT:
            // Printing takes the whole client area, as no update region applies.
            OnPaint(reinterpret_cast<HDC>(wParam), ClientRect().ToRect());
            return 0;
        case WM_ERASEBKGND:
            // Claims the erasing as done, which avoids flicker; Draw has to supply the background.
            return TRUE;
        case WM_SETFONT:
            // The font is borrowed: the sender keeps ownership, and it must outlive its use here.
            font_ = reinterpret_cast<HFONT>(wParam);
            InvalidateAll();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_ ? font_ : Parent().Font());
        case WM_GETDLGCODE:
            // Without these flags a dialog keeps keys such as Tab and the arrows for its own
            // navigation.
            return wantsAllKeys_ ? DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS : 0;
        case WM_SETCURSOR:
            // Child windows pass this message up to their parent, so the handle is compared to
            // leave their cursors alone.
            if (!UsesOwnCursor() || reinterpret_cast<HWND>(wParam) != handle || LOWORD(lParam) != HTCLIENT) break;
            SetCursor(cursor_);
            return TRUE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // OnKeyPress sees the first message of a held key but not the repeats. OnKeyDown gets
            // the repeats, and also the first one if OnKeyPress declined it. A handled key skips
            // the default procedure, and with it system keys such as Alt+F4.
            if (!(HIWORD(lParam) & KF_REPEAT) && OnKeyPress(ReadModifierKeys(key))) return 0;
            if (OnKeyDown(ReadModifierKeys(key))) return 0;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            OnKeyUp(key);
            break;
        case WM_CHAR:
            OnChar(static_cast<wchar_t>(wParam));
            break;
        default:
            RouteState(message, wParam, lParam);
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

void PaintedControl::RouteState(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // The stored size is renewed first, so OnSize can rely on Width() and Height().
            UpdateSize();
            return OnSize();
        case WM_ENABLE:
            return InvalidateAll();
        case WM_SETFOCUS:
            return OnSetFocus();
        case WM_KILLFOCUS:
            return OnKillFocus();
        case WM_CAPTURECHANGED:
            // lParam names the window gaining the capture; capturing again from this same window
            // is no loss.
            if (reinterpret_cast<HWND>(lParam) != Handle()) OnCaptureLost();
            return;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam));
        default:
            return RouteMouse(message, wParam, lParam);
    }
}

void PaintedControl::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr MouseOperations<PaintedControl, void> Operations{
        .leftDown = &PaintedControl::OnLButtonDown,
        .leftUp = &PaintedControl::OnLButtonUp,
        .leftDoubleClick = &PaintedControl::OnLButtonDoubleClick,
        .rightDown = &PaintedControl::OnRButtonDown,
        .rightUp = &PaintedControl::OnRButtonUp,
        .middleDown = &PaintedControl::OnMButtonDown,
        .middleUp = &PaintedControl::OnMButtonUp,
        .move = &PaintedControl::OnMouseMove,
        .wheel = &PaintedControl::OnMouseWheel,
        .horizontalWheel = &PaintedControl::OnMouseHWheel,
    };
    const POINT point = PointFromParam(lParam);
    switch (message) {
        case WM_MOUSEMOVE:
            // The old value tells whether this is the first move since the mouse came in, so
            // OnMouseEnter runs once per visit and before OnMouseMove.
            if (!std::exchange(mouseInside_, true)) {
                TrackMouse();
                OnMouseEnter();
            }
            break;
        case WM_MOUSEHOVER:
            // A hover message that arrives after the mouse has left is dropped.
            if (!mouseInside_) return;
            TrackMouse();
            return OnMouseHover(point);
        case WM_MOUSELEAVE:
            if (std::exchange(mouseInside_, false)) OnMouseLeave();
            return;
    }
    // Wheel messages give their point in screen coordinates, the other mouse messages in client
    // coordinates.
    RouteMouseMessage(*this, Operations, message, wParam, CarriesScreenPoint(message) ? FromScreen(point) : point);
}

void PaintedControl::Paint() {
    const PaintScope paint(Handle());
    const RECT client = ClientRect().ToRect();
    RECT area;
    if (IntersectRect(&area, &paint.Area(), &client)) OnPaint(paint.Dc(), area);
}

void PaintedControl::OnPaint(HDC target, const RECT& area) {
    MemoryDC buffer(target, area);
    // Declared after the buffer and so destroyed before it, while the buffer's context still
    // exists.
    const SelectedObject font(buffer.Dc(), Font());
    Draw(buffer);
    buffer.Flush();
}

void PaintedControl::FillParentBackground(HDC dc, const RECT& area) const {
    const SavedDC saved(dc);
    // The parent may set colours in dc while answering, hence the saved state. The brush stays the
    // parent's and is not deleted here.
    const auto brush = reinterpret_cast<HBRUSH>(Parent().Send(WM_CTLCOLORSTATIC, dc, Handle()));
    FillRect(dc, &area, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
}

void SmoothControl::Draw(DeviceContext& dc) {
    GraphicsContext context(dc.Dc(), dc.PaintRect());
    DrawContent(context);
    // The drawing must be in the buffer before OnPaint copies that to the window.
    context.Flush();
}

void ScrollablePaintedControl::UpdateScrollBars() {
    if (!Exists()) return;
    const ClientDC screen(*this);
    const SelectedObject font(screen.get(), Font());
    DeviceContext dc(screen.get(), ClientRect().ToRect());
    const SIZE content = MeasureContent(dc);
    SetRange(SB_VERT, content.cy);
    SetRange(SB_HORZ, content.cx);
    // Read back rather than kept, since a new range can force the positions to change.
    applied_ = {GetScrollPos(*this, SB_HORZ), GetScrollPos(*this, SB_VERT)};
    InvalidateAll();
}

void ScrollablePaintedControl::SetRange(int bar, int content) {
    // A bar that comes or goes sends WM_SIZE, which sets both pages again.
    if (content > 0) SetScrollBarRange(*this, bar, content, bar == SB_VERT ? Height() : Width());
}

void ScrollablePaintedControl::SetScroll(int bar, int position) {
    const SCROLLINFO info = ReadScrollBar(*this, bar);
    // With nMax 999 and a page of 300, the last position is 700, where the end of the content
    // meets the edge of the window.
    const int last = std::max(info.nMax + 1 - static_cast<int>(info.nPage), 0);
    if (info.nPage > 0) SetScrollPos(*this, bar, std::clamp(position, 0, last), TRUE);
    AfterScroll();
}

void ScrollablePaintedControl::AfterScroll() {
    const POINT previous = std::exchange(applied_, {GetScrollPos(*this, SB_HORZ), GetScrollPos(*this, SB_VERT)});
    // applied_ is the position that the pixels on the screen stand for. Going from 100 to 140
    // moves them by -40, upwards, and the uncovered strip is invalidated.
    ScrollWindowEx(*this, previous.x - applied_.x, previous.y - applied_.y, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE);
}

void ScrollablePaintedControl::OnScrollMessage(int bar, int code) {
    constexpr int LinesPerPage = 20;
    const int page = bar == SB_VERT ? Height() : Width();
    SetScroll(bar, ScrollTarget(*this, bar, code, std::max(page / LinesPerPage, 1), page));
}

LRESULT ScrollablePaintedControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        OnScrollMessage(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    }
    if (message == WM_MOUSEWHEEL)
        OnScrollMessage(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
    // The wheel message goes on to OnMouseWheel as well. For WM_SIZE the base class has to store
    // the new size before the ranges are worked out from it.
    const LRESULT result = PaintedControl::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE) UpdateScrollBars();
    return result;
}

}  // namespace vesk
