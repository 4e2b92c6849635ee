#include "vesk/core/notify_window.h"

#include "vesk/core/diagnostics.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

// The window's user data stays free for its owner: an installer's instance window tells other processes there which
// window to bring forward.
constexpr wchar_t OwnerProperty[] = L"VeskHiddenWindow";

constexpr UINT WakeMessage = WM_USER;
constexpr UINT_PTR TimerId = 1000;

/// A handler for one message that carries nothing.
HiddenWindow::Handler OnMessage(UINT wanted, std::function<void()> action) {
    return [wanted, action = std::move(action)](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != wanted) {
            return std::nullopt;
        }
        action();
        return 0;
    };
}

}  // namespace

HiddenWindow::HiddenWindow(const wchar_t* className, const wchar_t* title, Kind kind, Handler handler, int extraBytes)
    : handler_(std::move(handler)) {
    WNDCLASSW windowClass{};
    windowClass.cbWndExtra = extraBytes;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);  // Fails harmlessly from the second window on.
    window_.reset(CreateWindowExW(0, className, title, WS_OVERLAPPED, 0, 0, 0, 0,
                                  kind == Kind::MessageOnly ? HWND_MESSAGE : nullptr, nullptr, windowClass.hInstance,
                                  nullptr));
    SetPropW(Handle(), OwnerProperty, this);
}

HiddenWindow::~HiddenWindow() {
    RemovePropW(Handle(), OwnerProperty);
}

LRESULT CALLBACK HiddenWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto* self = static_cast<const HiddenWindow*>(GetPropW(window, OwnerProperty))) {
        try {
            // A copy, which outlives an owner that it destroys.
            if (const auto answer = Handler(self->handler_)(message, wParam, lParam)) {
                return *answer;
            }
        } catch (const std::bad_alloc&) {
            ReportAllocationFailure();
        } catch (const std::exception& failure) {
            RecordFailure(L"HiddenWindow", Utf8ToWide(failure.what()));
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

NotifyWindow::NotifyWindow()
    : window_(L"LQueuedNotifyDataHandler", L"", HiddenWindow::Kind::MessageOnly,
              OnMessage(WakeMessage, [this] { DeliverNext(); })) {}

void NotifyWindow::Post(std::function<void()> notice) {
    const std::scoped_lock lock(mutex_);
    notices_.push_back(std::move(notice));
    if (!window_.Handle() || !PostMessageW(window_.Handle(), WakeMessage, 0, 0)) {
        notices_.pop_back();
    }
}

void NotifyWindow::DeliverNext() {
    std::unique_lock lock(mutex_);
    if (notices_.empty()) {
        return;
    }
    const std::function<void()> notice = std::move(notices_.front());
    notices_.pop_front();
    lock.unlock();
    notice();
}

WakeupWindow::WakeupWindow(std::function<void()> handler)
    : window_(L"LTQN", L"", HiddenWindow::Kind::MessageOnly, OnMessage(WakeMessage, std::move(handler))) {}

void WakeupWindow::Wake() const {
    PostMessageW(window_.Handle(), WakeMessage, 0, 0);
}

OneShotTimer::OneShotTimer(std::function<void()> handler)
    : window_(L"LOneShotTimer", L"", HiddenWindow::Kind::MessageOnly,
              OnMessage(WM_TIMER, [this, handler = std::move(handler)] {
                  Cancel();
                  handler();
              })) {}

void OneShotTimer::Start(UINT milliseconds) {
    SetTimer(window_.Handle(), TimerId, milliseconds, nullptr);
}

void OneShotTimer::Cancel() {
    KillTimer(window_.Handle(), TimerId);
}

MessageRelayWindow::MessageRelayWindow(const wchar_t* className, HWND target)
    : HiddenWindow(className, ProductName, Kind::TopLevel, [target](UINT message, WPARAM wParam, LPARAM lParam) {
          return message == WM_COPYDATA ? std::optional(SendMessageW(target, message, wParam, lParam)) : std::nullopt;
      }) {
    const DynamicLibrary user = DynamicLibrary::System(L"user32.dll");
    if (const auto changeFilter = user.Find<decltype(ChangeWindowMessageFilter)>("ChangeWindowMessageFilter")) {
        changeFilter(WM_COPYDATA, MSGFLT_ADD);
    }
}

}  // namespace vesk
