#pragma once

#include "vesk/window/window.h"

namespace vesk {

/// Watches the mouse for a Window. An operation returns true to consume its message.
///
/// The window's own messages arrive with client points. While the window runs the message loop, the mouse messages of
/// every window of the thread arrive as well, before they are dispatched and with screen points.
class MouseListener {
public:
    virtual ~MouseListener() = default;

    void Attach(Window& window);
    /// Takes a queued message.
    bool Dispatch(const MSG& message);

protected:
    virtual bool OnLButtonDown(POINT) { return false; }
    virtual bool OnLButtonUp(POINT) { return false; }
    virtual bool OnLButtonDoubleClick(POINT) { return false; }
    virtual bool OnMouseMove(POINT) { return false; }
    virtual bool OnMouseEnter() { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnRButtonDown(POINT) { return false; }
    virtual bool OnRButtonUp(POINT) { return false; }
    virtual bool OnMouseWheel(POINT, int /*delta*/) { return false; }
    virtual bool OnMouseHWheel(POINT, int /*delta*/) { return false; }

private:
    bool Route(UINT message, WPARAM wParam, POINT point);
    bool RouteOwnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    /// The window holds a weak reference to this.
    std::shared_ptr<MouseListener*> self_ = std::make_shared<MouseListener*>(this);
    NativeWindow window_;
    bool tracking_ = false;
    ScopedHandlers handlers_;
};

/// Reports the mouse in a window's frame and caption. Points count from the window's top left corner, and `hit` is an
/// HT value.
class NonClientMouseTracker {
public:
    virtual ~NonClientMouseTracker() = default;

    void Attach(Window& window);

protected:
    virtual void OnNcButtonDown(int /*hit*/, POINT) {}
    virtual void OnNcButtonUp(int /*hit*/, POINT) {}
    virtual void OnNcMouseMove(int /*hit*/, POINT) {}
    virtual void OnNcMouseEnter() {}
    virtual void OnNcMouseLeave() {}

private:
    bool tracking_ = false;
    ScopedHandlers handlers_;
};

}  // namespace vesk
