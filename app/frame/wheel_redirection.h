#pragma once

#include <windows.h>

#include "score/model/namespace.h"
#include "vesk/core/unique_handle.h"

namespace varnelo {

/// Sends the mouse wheel to the window under the pointer, on systems that send it to the focus.
class WheelRedirection {
public:
    WheelRedirection() { FollowSystemSetting(); }

    void FollowSystemSetting();

private:
    UniqueHandle<HHOOK, UnhookWindowsHookEx> hook_;
};

}  // namespace varnelo
