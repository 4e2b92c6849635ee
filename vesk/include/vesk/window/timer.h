#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace vesk {

/// Calls a function later, from the message loop of the GUI thread. It needs no window and no id, and it
/// stops when it is destroyed. The function may restart, stop or destroy its timer.
class Timer {
public:
    Timer() = default;
    ~Timer() { Stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Replaces whatever was pending.
    void StartOnce(std::chrono::milliseconds delay, std::function<void()> action);
    void StartRepeating(std::chrono::milliseconds period, std::function<void()> action);
    void Stop();
    bool IsRunning() const { return id_ != 0; }

private:
    void Start(std::chrono::milliseconds delay, std::function<void()> action, bool repeats);
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD) noexcept;

    UINT_PTR id_ = 0;
    bool repeats_ = false;
    std::function<void()> action_;
};

}  // namespace vesk
