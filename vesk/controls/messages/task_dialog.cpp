#include "task_dialog.h"

#include <vector>

namespace vesk {
namespace {

bool taskDialogsEnabled = true;

/// Looked up by name, so that the program also starts with older common controls.
decltype(&TaskDialogIndirect) FindTaskDialogIndirect() {
    static const FARPROC address = GetProcAddress(LoadLibraryW(L"comctl32.dll"), "TaskDialogIndirect");
    return reinterpret_cast<decltype(&TaskDialogIndirect)>(reinterpret_cast<void*>(address));
}

}  // namespace

void EnableTaskDialogs(bool enable) {
    taskDialogsEnabled = enable;
}

bool TaskDialogsAvailable() {
    return taskDialogsEnabled && FindTaskDialogIndirect();
}

std::optional<int> RunTaskDialog(TASKDIALOGCONFIG config, std::span<const MessageBoxButton> buttons, bool& checked) {
    const auto run = taskDialogsEnabled ? FindTaskDialogIndirect() : nullptr;
    if (!run) return std::nullopt;
    std::vector<TASKDIALOG_BUTTON> records;
    for (const MessageBoxButton& button : buttons) records.push_back({button.id, button.text.c_str()});
    config.cbSize = sizeof config;
    config.hInstance = GetModuleHandleW(nullptr);
    config.cButtons = static_cast<UINT>(records.size());
    config.pButtons = records.data();
    if (checked) config.dwFlags |= TDF_VERIFICATION_FLAG_CHECKED;

    int chosen = 0;
    BOOL ticked = checked;
    if (FAILED(run(&config, &chosen, nullptr, &ticked))) return std::nullopt;
    if (config.pszVerificationText) checked = ticked;
    return chosen;
}

}  // namespace vesk
