#include "app/start/splash_window.h"

#include <algorithm>
#include <cmath>

#include "vesk/core/features.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr std::chrono::seconds Lifetime{5};
constexpr int PictureId = 999;

/// The monitor on which the main window will appear.
ItemRect MainMonitor() {
    const POINT corner = {ReadSettingInt(sections::MainWindow, L"X", 0), ReadSettingInt(sections::MainWindow, L"Y", 0)};
    MONITORINFO info = {sizeof info};
    GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), &info);
    return ItemRect::From(info.rcMonitor);
}

}  // namespace

const wchar_t SplashWindow::ClassName[] = L"LAW";

SplashWindow::SplashWindow() {
    // Saved bits spare the windows under the picture a repaint when it goes.
    RegisterDialogClass({ClassName, CS_DROPSHADOW | CS_SAVEBITS, LoadCursorW(nullptr, IDC_ARROW),
                         static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), sizeof(LONG)});
}

POINT CentredCorner(const ItemRect& area, SIZE size) {
    // Halves go toward minus infinity, for a window larger than the area too.
    const auto half = [](int length) { return length >= 0 ? length / 2 : -((1 - length) / 2); };
    return {area.x + half(area.width - size.cx), area.y + half(area.height - size.cy)};
}

float SplashScale(int dpi) {
    const float scale = 1.0f * dpi / USER_DEFAULT_SCREEN_DPI;
    if (scale >= 1) return std::round(scale);
    if (scale <= 0) return 1;
    return 1 / std::exp2(std::round(std::log2(1 / scale)));
}

void SplashWindow::Show() {
    if (Exists()) return;
    const DWORD style = WS_POPUP | (IsFeatureOn(Feature::BorderlessSplash) ? 0 : WS_DLGFRAME);
    if (!CreateFromTemplate(
            nullptr, DialogTemplate(
                         {.style = style, .extendedStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW, .className = ClassName})))
        return;
    ShowWindow(Handle(), SW_SHOW);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    lifetime_.StartOnce(Lifetime, [this] { Cancel(); });
    // A click anywhere on the screen reaches the picture, and closes the splash unless it is on the link.
    SetCapture(picture_.Handle());
}

void SplashWindow::OnInit() {
    const SIZE size = picture_.SizeAt(SplashScale(GetDpi()));
    // The window, frame and all, is the scaled picture; the picture then fills what the frame leaves.
    const POINT corner = CentredCorner(MainMonitor(), size);
    Move({corner.x, corner.y, size.cx, size.cy});
    picture_.Create(*this, PictureId);
    picture_.Move(ClientRect());
    OnMessage(WM_ACTIVATEAPP, [this](WPARAM active, LPARAM) {
        if (!active) PostCancel();
        return NotHandled;
    });
}

}  // namespace varnelo
