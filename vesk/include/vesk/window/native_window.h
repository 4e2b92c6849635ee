#pragma once

#include <windows.h>

#include <string_view>
#include <type_traits>

#include "vesk/core/strings.h"
#include "vesk/window/item_id.h"
#include "vesk/window/item_rect.h"

namespace vesk {

struct FontExtent {
    int ascent = 0;
    int descent = 0;
};

/// Turns a number, an enumerator or a pointer into a WPARAM or an LPARAM.
template <typename Param, typename Value>
Param ToMessageParam(Value value) {
    if constexpr (std::is_pointer_v<Value> || std::is_null_pointer_v<Value>) {
        return reinterpret_cast<Param>(value);
    } else {
        return static_cast<Param>(value);
    }
}

/// A view of any window: a control, a dialog or a foreign window. It owns nothing, and without a window every
/// operation does nothing.
class NativeWindow {
public:
    NativeWindow(HWND handle = nullptr) : handle_(handle) {}

    HWND Handle() const { return handle_; }
    operator HWND() const { return handle_; }
    bool Exists() const { return handle_ != nullptr; }
    /// The parent of a child window, the owner of a popup.
    NativeWindow Parent() const { return GetParent(handle_); }
    /// The top-level window that holds this one.
    NativeWindow Root() const { return GetAncestor(handle_, GA_ROOT); }
    /// True for this window itself and for everything inside or owned by it.
    bool Contains(HWND other) const;

    // Messages

    template <typename W = WPARAM, typename L = LPARAM>
    LRESULT Send(UINT message, W wParam = {}, L lParam = {}) const {
        if (!handle_) return 0;
        return SendMessageW(handle_, message, ToMessageParam<WPARAM>(wParam), ToMessageParam<LPARAM>(lParam));
    }
    /// False when the window is gone or its queue stays full.
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendCommand(CommandId command) const;
    void PostCommand(CommandId command) const;
    void PostCancel() const { PostCommand(IDCANCEL); }
    void SendCommandToParent(CommandId command) const { Parent().SendCommand(command); }
    void PostCommandToParent(CommandId command) const { Parent().PostCommand(command); }

    // State

    WideString GetText() const;
    void SetText(const WideString& text) const;
    HFONT Font() const;
    /// The caller keeps the font alive.
    void SetFont(HFONT font) const;
    /// The window's font, or the standard dialog font when it has none.
    LOGFONTW FontDescription() const;
    /// Moves the keyboard focus on first, so that it never rests on a disabled control.
    void Enable(bool enable) const;
    bool IsEnabled() const { return IsWindowEnabled(handle_); }
    void Show(bool show) const;
    bool IsVisible() const { return IsWindowVisible(handle_); }
    bool HasFocus() const { return handle_ && GetFocus() == handle_; }
    bool HasClass(std::wstring_view className) const;
    DWORD Style() const;
    void ChangeStyle(DWORD remove, DWORD add) const;
    void ChangeExtendedStyle(DWORD remove, DWORD add) const;
    /// Repaints everything, without erasing.
    void InvalidateAll() const;
    void Invalidate(const ItemRect& area) const;
    /// Icon resources of the program; the system keeps them.
    void SetIcons(int bigIconId, int smallIconId) const;
    void ClearTopmost() const;
    /// Brings the window to the front even while another program is active.
    void ForceForeground() const;

    // Units. A control converts through the nearest dialog above it.

    int GetDpi() const;
    /// Scales a length that was designed for 96 dpi.
    int ScaleForDpi(int pixels) const;
    int DluToPixelsX(int units) const;
    int DluToPixelsY(int units) const;
    ItemRect DluToPixels(const ItemRect& units) const;
    int ColumnsToPixels(float columns) const;
    int LinesToPixels(float lines) const;
    SIZE CharsToPixels(CharSize size) const { return {ColumnsToPixels(size.columns), LinesToPixels(size.lines)}; }
    /// One average character.
    int DialogUnitWidth() const { return ColumnsToPixels(1); }
    int TextRowHeight() const { return DluToPixelsY(10); }
    int ButtonRowHeight() const { return DluToPixelsY(14); }

    // Position and size

    ItemRect ClientRect() const;
    ItemRect ScreenRect() const;
    /// In the client coordinates of the parent.
    ItemRect RectInParent() const;
    POINT ToScreen(POINT clientPoint) const;
    POINT FromScreen(POINT screenPoint) const;
    /// Leaves the z order and the activation alone.
    void Move(const ItemRect& rect) const;
    /// Moves a top-level window, shrunk and shifted until it lies on the desktop.
    void MoveClamped(ItemRect rect) const;
    void ResizeClientArea(int width, int height) const;
    void ResizeClientArea(CharSize size) const;
    void SetClientSizeDlu(int width, int height) const;
    void CentreOnScreen() const;
    /// Falls back on the screen when there is no parent or it is minimised.
    void CentreOnParent() const;
    /// How far a toolbar drawn in the caption reaches into the client area.
    int CaptionToolbarHeight() const;
    void SetCaptionToolbarHeight(int height) const;

    // Text in the window's font

    /// The widest line.
    int MeasureText(std::wstring_view text) const;
    int MeasureTextHeight(std::wstring_view text, int wrapWidth) const;
    FontExtent GetFontExtent() const;
    WideString CompactPathToWidth(const WideString& path, int width) const;

protected:
    void SetHandle(HWND handle) { handle_ = handle; }

private:
    HWND handle_;
};

POINT GetCursorScreenPos();

/// The signed coordinates that a mouse message carries.
inline POINT PointFromParam(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

/// Keeps a shown window from drawing for the length of a scope, then has it and its children drawn whole. A hidden one
/// is left alone: turning its drawing back on would show it.
class RedrawPause {
public:
    explicit RedrawPause(const NativeWindow& window) : window_(window), paused_(window.IsVisible()) {
        if (paused_) window_.Send(WM_SETREDRAW, FALSE);
    }
    ~RedrawPause() {
        if (!paused_) return;
        window_.Send(WM_SETREDRAW, TRUE);
        RedrawWindow(window_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    RedrawPause(const RedrawPause&) = delete;
    RedrawPause& operator=(const RedrawPause&) = delete;

    bool IsPaused() const { return paused_; }

private:
    NativeWindow window_;
    bool paused_;
};

/// Shows the hourglass for the length of a scope.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace vesk
