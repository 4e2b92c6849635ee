#pragma once

#include <windows.h>

#include <functional>

#include "vesk/graphics/device_context.h"
#include "vesk/window/dialog_items.h"
#include "vesk/window/keys.h"

namespace vesk {

class Window;

inline constexpr wchar_t PaintedControlClass[] = L"LPC";

/// Needed before a dialog resource with such a control is created. Every PaintedControl does it too.
void RegisterPaintedControlClass();
/// A painted control that is a window class of its own; registering it again changes nothing.
void RegisterPaintedControlClass(const wchar_t* className);

/// The base of every child window that draws itself. It turns messages into the operations below, tracks the mouse
/// and paints without flicker. Points are in client pixels.
class PaintedControl : public NativeWindow {
public:
    /// Its windows are of the given class, which it registers.
    explicit PaintedControl(const wchar_t* windowClass = PaintedControlClass);
    /// Destroys the window if Create made it, and otherwise leaves it blank.
    virtual ~PaintedControl();
    PaintedControl(const PaintedControl&) = delete;
    PaintedControl& operator=(const PaintedControl&) = delete;

    /// Creates the window, still without a size, as an item of the owner.
    void Create(Window& owner, ItemId id, DWORD style = WS_VISIBLE, DWORD extendedStyle = 0);
    /// The same in another window that the owner holds, such as its status bar.
    void CreateIn(Window& owner, HWND parent, ItemId id, DWORD style = WS_VISIBLE);
    /// Takes over an existing item of the painted-control class.
    void Attach(Window& owner, ItemId id);

    /// Null until attached.
    Window* Owner() const { return owner_; }
    ItemId Id() const { return GetDlgCtrlID(Handle()); }
    int Width() const { return size_.cx; }
    int Height() const { return size_.cy; }
    bool IsMouseInside() const { return mouseInside_; }
    /// Character columns to pixels.
    int ScaleLength(float columns) const { return ColumnsToPixels(columns); }

    /// Shown over the control from now on. The caller keeps the cursor alive.
    void SetControlCursor(HCURSOR cursor);
    /// Also delivers Tab, Enter, Escape and the arrows, which a dialog would otherwise use.
    void SetWantsAllKeys(bool wanted) { wantsAllKeys_ = wanted; }
    /// Sends the owner a WM_COMMAND from this control.
    void NotifyOwner(int notification = 0) const;

    /// Answers as a window procedure does.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    /// Covers all of dc.PaintRect(); the font is selected. For smooth drawing put a GraphicsContext on it, or derive
    /// from SmoothControl.
    virtual void Draw(DeviceContext& dc) = 0;
    /// Calls Draw on a back buffer and copies that to the target.
    virtual void OnPaint(HDC target, const RECT& area);
    /// Fills the paint rectangle as the owner's labels are filled.
    void FillParentBackground(HDC dc, const RECT& area) const;
    void FillParentBackground(DeviceContext& dc) const { FillParentBackground(dc.Dc(), dc.PaintRect()); }
    /// For a control that draws across less than its window: the width that Width() answers from now on, until the
    /// next size change sets it from the client area again.
    void LimitWidth(int width) { size_.cx = width; }

    virtual void OnAttached() {}
    /// False leaves WM_SETCURSOR to the parent.
    virtual bool UsesOwnCursor() const { return true; }
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseMove(POINT) {}
    /// Repeats while the mouse rests.
    virtual void OnMouseHover(POINT) {}
    virtual void OnLButtonDown(POINT) {}
    virtual void OnLButtonUp(POINT) {}
    virtual void OnLButtonDoubleClick(POINT) {}
    virtual void OnRButtonDown(POINT) {}
    virtual void OnRButtonUp(POINT) {}
    virtual void OnMButtonDown(POINT) {}
    virtual void OnMButtonUp(POINT) {}
    virtual void OnMouseWheel(POINT, int /*delta*/) {}
    virtual void OnMouseHWheel(POINT, int /*delta*/) {}
    /// The mouse capture ended, for whatever reason.
    virtual void OnCaptureLost() {}
    /// The first press only, before OnKeyDown. Both return true to consume the key.
    virtual bool OnKeyPress(KeyCode) { return false; }
    virtual bool OnKeyDown(KeyCode) { return false; }
    virtual void OnKeyUp(KeyCode /*virtualKey*/) {}
    virtual void OnChar(wchar_t) {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnSize() {}
    virtual void OnCommand(int /*id*/, int /*notification*/) {}

private:
    static LRESULT CALLBACK ClassProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    friend void RegisterPaintedControlClass(const wchar_t* className);

    void Bind(Window& owner, HWND handle);
    void Detach();
    void Paint();
    void UpdateSize();
    void TrackMouse() const;
    void RouteState(UINT message, WPARAM wParam, LPARAM lParam);
    void RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);

    Window* owner_ = nullptr;
    SIZE size_ = {};
    const wchar_t* windowClass_;
    HCURSOR cursor_;
    /// Null for the font of the parent.
    HFONT font_ = nullptr;
    bool ownsWindow_ = false;
    bool mouseInside_ = false;
    bool wantsAllKeys_ = false;
};

/// A painted control that draws through a GraphicsContext.
class SmoothControl : public PaintedControl {
protected:
    /// Covers all of context.PaintRect().
    virtual void DrawContent(GraphicsContext& context) = 0;

private:
    void Draw(DeviceContext& dc) final;
};

/// A painted control with the system's scroll bars; create it with WS_HSCROLL, WS_VSCROLL or both. Draw subtracts
/// ScrollOffset itself.
class ScrollablePaintedControl : public PaintedControl {
public:
    POINT ScrollOffset() const { return applied_; }
    /// Call this when the content has changed its size.
    void UpdateScrollBars();
    void SetScrollX(int position) { SetScroll(SB_HORZ, position); }
    void SetScrollY(int position) { SetScroll(SB_VERT, position); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// A length of 0 leaves that bar alone.
    virtual SIZE MeasureContent(DeviceContext& dc) = 0;
    /// Moves the pixels that stay in view.
    virtual void AfterScroll();
    void OnAttached() override { UpdateScrollBars(); }

private:
    void SetRange(int bar, int content);
    void SetScroll(int bar, int position);
    void OnScrollMessage(int bar, int code);

    POINT applied_ = {};
};

}  // namespace vesk
