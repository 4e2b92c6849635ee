#pragma once

#include <windows.h>

#include <functional>

#include "vesk/core/notify_window.h"

namespace vesk {

/// For as long as it lives, tells the thread that created it when a sound or MIDI device is plugged in or removed.
class AudioDeviceNotification {
public:
    enum class Change { Arrived, Removed };

    /// During an arrival the settings hold the device's name, as "DeviceName" of the section "NewAddedDevice".
    explicit AudioDeviceNotification(std::function<void(Change)> handler);

    /// Where the system sends its notices.
    HWND Handle() const { return window_.Handle(); }

private:
    void OnDeviceChange(WPARAM event, LPARAM data);

    std::function<void(Change)> handler_;
    HiddenWindow window_;
    UniqueHandle<HDEVNOTIFY, UnregisterDeviceNotification> registration_;
};

}  // namespace vesk
