#include "vesk/window/message_loop.h"

namespace vesk {
namespace {

void Deliver(HWND dialog, MSG& message) {
    if (dialog && IsDialogMessageW(dialog, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void DispatchInLoopOf(Window& window, MSG& message) {
    // A modeless window that is active hears its keys before the window whose loop this is.
    Window* const active = Window::FromHandle(GetActiveWindow());
    if (active && active != &window && active->FilterMessage(message)) return;
    if (window.FilterMessage(message)) return;
    Deliver(GetActiveWindow(), message);
    window.RunDeferredDeletes();
}

void RunDialogLoop(Window& window) {
    MSG message;
    while (window.Exists()) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) return window.DestroyHwnd();
        DispatchInLoopOf(window, message);
    }
}

void DiscardQueuedMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A window that still needs painting would be offered again and again until its area counts as drawn.
        if (message.message == WM_PAINT && message.hwnd) ValidateRect(message.hwnd, nullptr);
    }
}

bool PumpPendingMessages(Window& window, const std::function<bool()>& stopped, HWND dialog) {
    MSG message;
    while (window.Exists() && !(stopped && stopped()) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        Deliver(dialog ? dialog : window.Root().Handle(), message);
        window.RunDeferredDeletes();
    }
    return !window.Exists();
}

bool WaitWithMessages(std::chrono::milliseconds duration, Window& window) {
    const ULONGLONG deadline = GetTickCount64() + duration.count();
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (PumpPendingMessages(window)) return false;
    }
    return true;
}

}  // namespace vesk
