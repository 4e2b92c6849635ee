#pragma once

#include <windows.h>

#include <span>

#include "vesk/core/strings.h"

// Messages and questions: task dialogs where the system has them, else classic boxes with the same button texts.

namespace vesk {

struct MessageBoxButton {
    int id;  // One of the ids that `type` gives the classic box: IDOK, IDYES, ...
    WideString text;
};

/// `type` holds MB_ flags. Answers the chosen id; IDCANCEL when the box was closed or could not be shown. `icon` is the
/// task dialog's (a TD_ icon or a resource), by default the one of the type's icon bits, which the classic box shows.
int ShowMessageBox(UINT type, HWND owner, const WideString& text, const WideString& caption,
                   std::span<const MessageBoxButton> buttons, int defaultId = 0, const wchar_t* icon = nullptr);

// These answer the id that ended the box: IDOK, or IDCANCEL when it was closed.

int ShowInfoMessage(HWND owner, const WideString& text, const WideString& caption);
int ShowWarningMessage(HWND owner, const WideString& text, const WideString& caption);
int ShowErrorMessage(HWND owner, const WideString& text, const WideString& caption);
/// With one button of the caller's text in place of OK.
void ShowInfoBox(const WideString& buttonText, const WideString& caption, HWND owner, const WideString& text);
void ShowErrorBox(const WideString& buttonText, const WideString& caption, HWND owner, const WideString& text);

/// Answers IDYES, IDNO or IDCANCEL.
[[nodiscard]] int AskYesNoCancel(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
                                 const WideString& no, const WideString& cancel = L"Annuleer");

// These answer true for the first button.

[[nodiscard]] bool AskYesNo(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
                            const WideString& no);
[[nodiscard]] bool AskYesNoWarning(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
                                   const WideString& no);
/// Escape chooses the second.
[[nodiscard]] bool AskTwoChoices(HWND owner, const WideString& text, const WideString& caption, const WideString& first,
                                 const WideString& second);
/// "Niet Installeren" against `carryOn`, which is the default.
[[nodiscard]] bool AskQuitSetup(HWND owner, const WideString& text, const WideString& carryOn);
/// In front of every other program.
[[nodiscard]] bool AskYesNoTopmost(const WideString& text, const WideString& caption, const WideString& yes,
                                   const WideString& no);
/// Two buttons and a check box that starts as `checked` and is read back into it. Answers the chosen id, or 0 when
/// the system has no task dialogs and another such question is open.
int ShowCheckBoxQuestion(HWND owner, const WideString& text, const WideString& caption, const WideString& checkBoxText,
                         bool& checked, std::span<const MessageBoxButton, 2> buttons);
/// The same with the buttons IDYES and IDNO.
[[nodiscard]] bool AskWithCheckBox(HWND owner, const WideString& text, const WideString& caption,
                                   const WideString& checkBoxText, bool& checked, const WideString& yes,
                                   const WideString& no = L"Nee");

/// Switched off, every box takes the form that it has on a system without task dialogs.
void EnableTaskDialogs(bool enable);

}  // namespace vesk
