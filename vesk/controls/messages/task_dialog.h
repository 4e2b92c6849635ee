#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <span>

#include "vesk/controls/message_box.h"

namespace vesk {

/// Runs a task dialog with these buttons and answers the chosen id: nothing when the system has no task dialogs or
/// this one failed. `checked` is the state of the verification box, before and after.
/// Whether the system has task dialogs and they are not switched off.
bool TaskDialogsAvailable();

std::optional<int> RunTaskDialog(TASKDIALOGCONFIG config, std::span<const MessageBoxButton> buttons, bool& checked);

}  // namespace vesk
