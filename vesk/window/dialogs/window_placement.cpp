#include "vesk/window/window_placement.h"

#include <algorithm>

#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr wchar_t MaximizedValue[] = L"Maximized";
constexpr wchar_t XValue[] = L"X";
constexpr wchar_t YValue[] = L"Y";
constexpr wchar_t WidthValue[] = L"Width";
constexpr wchar_t HeightValue[] = L"Height";

ItemRect WorkArea(HMONITOR monitor) {
    MONITORINFO info = {sizeof info};
    GetMonitorInfoW(monitor, &info);
    return ItemRect::From(info.rcWork);
}

ItemRect StoredSizeCentredIn(const ItemRect& area, const WideString& section, SIZE defaultSize) {
    const int width = ReadSettingInt(section, WidthValue, std::min<int>(defaultSize.cx, area.width));
    const int height = ReadSettingInt(section, HeightValue, std::min<int>(defaultSize.cy, area.height));
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

void RaiseStoredValue(const WideString& section, const wchar_t* name, int minimum) {
    if (ReadSettingInt(section, name, minimum) < minimum) WriteSettingInt(section, name, minimum);
}

}  // namespace

void StoreWindowPlacement(HWND window, const WideString& section) {
    WINDOWPLACEMENT placement = {sizeof placement};
    if (!GetWindowPlacement(window, &placement)) return;
    const ItemRect normal = ItemRect::From(placement.rcNormalPosition);
    WriteSettingBool(section, MaximizedValue, IsZoomed(window));
    WriteSettingInt(section, XValue, normal.x);
    WriteSettingInt(section, YValue, normal.y);
    WriteSettingInt(section, WidthValue, normal.width);
    WriteSettingInt(section, HeightValue, normal.height);
}

void RestoreWindowPlacement(HWND window, const WideString& section, SIZE defaultSize) {
    ItemRect rect = StoredSizeCentredIn(WorkArea(MonitorFromPoint({}, MONITOR_DEFAULTTOPRIMARY)), section, defaultSize);
    rect.x = ReadSettingInt(section, XValue, rect.x);
    rect.y = ReadSettingInt(section, YValue, rect.y);
    RECT normal = rect.ToRect();

    if (const HWND owner = GetParent(window)) {
        const HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
        if (monitor != MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST)) {
            normal = StoredSizeCentredIn(WorkArea(monitor), section, defaultSize).ToRect();
        }
    }

    WINDOWPLACEMENT placement = {sizeof placement};
    GetWindowPlacement(window, &placement);
    placement.flags = 0;
    placement.showCmd = ReadSettingBool(section, MaximizedValue, false) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.rcNormalPosition = normal;
    SetWindowPlacement(window, &placement);
}

void CentreParentOnGrandparent(HWND window) {
    constexpr int Indent = 10;
    const NativeWindow parent = NativeWindow(window).Parent();
    const NativeWindow grandparent = parent.Parent();
    if (!grandparent.Exists()) return;
    const ItemRect outer = grandparent.ScreenRect();
    const ItemRect inner = parent.ScreenRect();
    const auto start = [](int outerStart, int outerLength, int innerLength) {
        return outerStart + (outerLength < innerLength ? Indent : outerLength / 2 - innerLength / 2);
    };
    const POINT onScreen = {start(outer.x, outer.width, inner.width), start(outer.y, outer.height, inner.height)};
    // A child is placed in its parent's client coordinates.
    const POINT topLeft = (parent.Style() & WS_CHILD) ? grandparent.FromScreen(onScreen) : onScreen;
    SetWindowPos(parent, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceBesideWindow(const NativeWindow& anchor, HWND window, int topOffset) {
    constexpr int Gap = 2;  // Dialog units.
    constexpr int Margin = 3;
    const ItemRect beside = anchor.ScreenRect();
    RECT own = {};
    GetWindowRect(window, &own);
    const ItemRect area = WorkArea(MonitorFromWindow(anchor.Handle(), MONITOR_DEFAULTTONEAREST))
                              .Inset(anchor.DluToPixelsX(Margin), anchor.DluToPixelsY(Margin));
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // The left and top edges win where the window is larger than the area.
    const int x = std::max(std::min(beside.Right() + anchor.DluToPixelsX(Gap), area.Right() - width), area.x);
    const int y = std::max(std::min(beside.y + anchor.DluToPixelsY(topOffset), area.Bottom() - height), area.y);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyMinimumTrackSize(MINMAXINFO& limits, SIZE minimum) {
    limits.ptMinTrackSize = {minimum.cx, minimum.cy};
    limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, minimum.cx);
    limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, minimum.cy);
}

void RestoreResizableWindow(Window& window, const WideString& section, SIZE defaultSize, SIZE minimumSize) {
    RaiseStoredValue(section, WidthValue, minimumSize.cx);
    RaiseStoredValue(section, HeightValue, minimumSize.cy);
    window.OnMessage(WM_GETMINMAXINFO, [minimumSize](WPARAM, LPARAM limits) {
        ApplyMinimumTrackSize(*reinterpret_cast<MINMAXINFO*>(limits), minimumSize);
        return NotHandled;
    });
    window.OnMessage(WM_SIZE, [&window](WPARAM kind, LPARAM) {
        if (kind != SIZE_MINIMIZED) {
            window.UpdateLayout();
            window.InvalidateAll();
        }
        return NotHandled;
    });
    // The window may have its stored size already, and then gets no WM_SIZE.
    window.UpdateLayout();
    RestoreWindowPlacement(window, section, defaultSize);
}

void RestoreResizableWindow(Window& window, const WideString& section, CharSize defaultSize, CharSize minimumSize) {
    RestoreResizableWindow(window, section, window.CharsToPixels(defaultSize), window.CharsToPixels(minimumSize));
}

bool ToolWindow::Open(HWND owner, CharSize defaultSize, CharSize minimumSize) {
    if (Exists()) {
        SetActiveWindow(Handle());
    } else if (CreateResizable(owner, defaultSize)) {
        // Room for the caption, in pixels, above the cells.
        constexpr int CaptionAllowance = 10;
        const auto withCaption = [this](CharSize size) {
            const SIZE pixels = CharsToPixels(size);
            return SIZE{pixels.cx, pixels.cy + CaptionAllowance};
        };
        RestoreResizableWindow(*this, section_, withCaption(defaultSize), withCaption(minimumSize));
    }
    return Exists();
}

void SizeGrip::Create(Window& owner) {
    grip_ = owner.CreateChildControl(NoItem, WC_SCROLLBARW, {}, WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEGRIP);
}

void SizeGrip::Place(POINT bottomRight) const {
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    const int height = GetSystemMetrics(SM_CYHSCROLL);
    grip_.Move({bottomRight.x - width, bottomRight.y - height, width, height});
    grip_.Show(!IsZoomed(grip_.Root()));
}

}  // namespace vesk
