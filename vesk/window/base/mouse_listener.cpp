#include "vesk/window/mouse_listener.h"

#include "vesk/window/base/mouse_routing.h"

namespace vesk {
namespace {

void Track(HWND window, DWORD flags) {
    TRACKMOUSEEVENT request = {sizeof request, flags, window, HOVER_DEFAULT};
    TrackMouseEvent(&request);
}

}  // namespace

void MouseListener::Attach(Window& window) {
    window_ = window.Handle();
    handlers_.Clear();
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_MOUSELEAVE,
                               WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEHWHEEL}) {
        handlers_ += window.OnMessage(message, [this, message](WPARAM wParam, LPARAM lParam) {
            return RouteOwnMessage(message, wParam, lParam) ? Handled : NotHandled;
        });
    }
    window.SetMessageFilter(self_);
}

bool MouseListener::Dispatch(const MSG& message) {
    return window_.Exists() && Route(message.message, message.wParam, message.pt);
}

bool MouseListener::RouteOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSELEAVE && !std::exchange(tracking_, false)) return false;
    if (message == WM_MOUSEMOVE && !std::exchange(tracking_, true)) {
        Track(window_, TME_LEAVE | TME_HOVER);
        OnMouseEnter();
    }
    const POINT point = PointFromParam(lParam);
    return Route(message, wParam, CarriesScreenPoint(message) ? window_.FromScreen(point) : point);
}

bool MouseListener::Route(UINT message, WPARAM wParam, POINT point) {
    static constexpr MouseOperations<MouseListener, bool> Operations{
        .leftDown = &MouseListener::OnLButtonDown,
        .leftUp = &MouseListener::OnLButtonUp,
        .leftDoubleClick = &MouseListener::OnLButtonDoubleClick,
        .rightDown = &MouseListener::OnRButtonDown,
        .rightUp = &MouseListener::OnRButtonUp,
        .move = &MouseListener::OnMouseMove,
        .wheel = &MouseListener::OnMouseWheel,
        .horizontalWheel = &MouseListener::OnMouseHWheel,
    };
    if (message == WM_MOUSELEAVE) return OnMouseLeave();
    return RouteMouseMessage(*this, Operations, message, wParam, point);
}

void NonClientMouseTracker::Attach(Window& window) {
    const auto report = [this, &window](void (NonClientMouseTracker::*operation)(int, POINT)) {
        return [this, &window, operation](WPARAM hit, LPARAM lParam) {
            const POINT point = PointFromParam(lParam);
            const ItemRect frame = window.ScreenRect();
            (this->*operation)(static_cast<int>(hit), {point.x - frame.x, point.y - frame.y});
            return NotHandled;
        };
    };
    handlers_.Clear();
    handlers_ += window.OnMessage(WM_NCLBUTTONDOWN, report(&NonClientMouseTracker::OnNcButtonDown));
    handlers_ += window.OnMessage(WM_NCLBUTTONUP, report(&NonClientMouseTracker::OnNcButtonUp));
    handlers_ += window.OnMessage(WM_NCMOUSEMOVE, [this, &window](WPARAM, LPARAM) {
        if (!std::exchange(tracking_, true)) {
            Track(window, TME_LEAVE | TME_NONCLIENT);
            OnNcMouseEnter();
        }
        return NotHandled;
    });
    handlers_ += window.OnMessage(WM_NCMOUSEMOVE, report(&NonClientMouseTracker::OnNcMouseMove));
    handlers_ += window.OnMessage(WM_NCMOUSELEAVE, [this](WPARAM, LPARAM) {
        if (std::exchange(tracking_, false)) OnNcMouseLeave();
        return NotHandled;
    });
}

}  // namespace vesk
