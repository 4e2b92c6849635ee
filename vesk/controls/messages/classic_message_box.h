#pragma once

#include <windows.h>

#include <span>

#include "vesk/controls/message_box.h"

namespace vesk {

struct MessageBoxRequest {
    UINT type;
    HWND owner;
    const WideString& text;
    const WideString& caption;
    std::span<const MessageBoxButton> buttons;
    int defaultId = 0;
    WideString checkBoxText = {};  // No check box when empty.
    bool checked = false;
    const wchar_t* icon = nullptr;  // The task dialog's, when not the one the type names.
};

/// The system's message box, with its buttons relabelled and the check box added. Updates `request.checked`.
int RunClassicMessageBox(MessageBoxRequest& request);

}  // namespace vesk
