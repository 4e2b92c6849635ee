#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/window/item_rect.h"

namespace vesk {

struct MessageDialogButton {
    int id;  // Above 0, and not IDCANCEL.
    WideString text;
    WideString note = {};
};

/// A question with a heading and a list of choices. Fill it in and pass it to TaskDialogMessage.
struct MessageDialog {
    static constexpr int Cancelled = -1;

    HWND owner = nullptr;
    WideString caption = {};
    WideString heading = {};
    WideString content = {};
    std::vector<MessageDialogButton> buttons = {};  // Up to the first whose id is not above 0.
    int defaultId = 0;
    CharSize size = {};  // Zero for automatic.
    bool allowCancel = true;
    bool showCancel = true;
    bool closeButtonOnly = false;  // A Close button instead of Cancel.
    bool showCheckBox = false;
    bool checked = true;  // Read back after the dialog.
    WideString checkBoxText = L"Toon dit dialoogvenster opnieuw";
    std::function<void(HWND dialog)> onShown = {};
    std::function<void()> onHelp = {};  // The help index when empty.
    bool taskDialogUsed = true;         // Whether the system's task dialog was there to show it.
};

/// Shows the choices as command links, or as radio buttons on a system without task dialogs. Answers the chosen id,
/// or MessageDialog::Cancelled.
int TaskDialogMessage(MessageDialog& dialog);

}  // namespace vesk
