#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// A window that is never shown and passes its messages to a function, on the thread that created it.
class HiddenWindow {
public:
    /// Answers nothing for a message that it leaves to the system. It may destroy this object as its last act.
    using Handler = std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)>;
    /// Only a top-level window can be found by other processes.
    enum class Kind { TopLevel, MessageOnly };

    /// The class is registered by the first window of its name, with that window's extra bytes.
    HiddenWindow(const wchar_t* className, const wchar_t* title, Kind kind, Handler handler, int extraBytes = 0);
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    ~HiddenWindow();

    HWND Handle() const { return window_.get(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    UniqueHandle<HWND, DestroyWindow> window_;
};

/// Carries work from any thread to the thread that created it, in posting order. What is still undelivered at its
/// destruction is dropped. Stop the posting threads first.
class NotifyWindow {
public:
    NotifyWindow();

    /// The notice owns copies of what it needs: `notify_.Post([this, result] { Show(result); });`
    void Post(std::function<void()> notice);

private:
    void DeliverNext();

    std::mutex mutex_;
    std::deque<std::function<void()>> notices_;
    HiddenWindow window_;
};

/// Runs one handler on its own thread each time any thread wakes it. Waking allocates nothing.
class WakeupWindow {
public:
    explicit WakeupWindow(std::function<void()> handler);

    void Wake() const;

private:
    HiddenWindow window_;
};

/// Calls its handler once for each Start, on the thread that created it.
class OneShotTimer {
public:
    explicit OneShotTimer(std::function<void()> handler);

    /// Starting again puts off a call that is still due.
    void Start(UINT milliseconds);
    void Cancel();

private:
    HiddenWindow window_;
};

/// A window that other processes, even less trusted ones, find by its class and send WM_COPYDATA to; it passes that
/// on to the target.
class MessageRelayWindow : public HiddenWindow {
public:
    MessageRelayWindow(const wchar_t* className, HWND target);
};

}  // namespace vesk
