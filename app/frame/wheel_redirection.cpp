#include "app/frame/wheel_redirection.h"

#include "vesk/core/system_info.h"
#include "vesk/window/native_window.h"

namespace varnelo {
namespace {

bool SystemRoutesWheelToPointer() {
    constexpr UINT GetWheelRouting = 0x201C;  // SPI_GETMOUSEWHEELROUTING
    constexpr DWORD ToPointer = 2;
    DWORD routing = 0;
    return IsWindows10OrLater() && SystemParametersInfoW(GetWheelRouting, 0, &routing, 0) && routing == ToPointer;
}

LRESULT CALLBACK Redirect(int code, WPARAM wParam, LPARAM lParam) noexcept {
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && message && (message->message == WM_MOUSEWHEEL || message->message == WM_MOUSEHWHEEL) &&
        !GetCapture()) {
        const HWND target = WindowFromPoint(PointFromParam(message->lParam));
        // Of this process, only a window of this thread: this loop cannot dispatch to another thread's window, and
        // the wheel would be lost instead of reaching the window with the focus.
        if (target && GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId()) message->hwnd = target;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void WheelRedirection::FollowSystemSetting() {
    if (SystemRoutesWheelToPointer()) {
        hook_.reset();
    } else if (!hook_) {
        hook_.reset(SetWindowsHookExW(WH_GETMESSAGE, Redirect, nullptr, GetCurrentThreadId()));
    }
}

}  // namespace varnelo
