#include "vesk/controls/message_box.h"

#include <algorithm>
#include <vector>

#include "classic_message_box.h"
#include "task_dialog.h"
#include "vesk/core/features.h"
#include "vesk/core/system_info.h"
#include "vesk/window/native_window.h"
#include "vesk/window/subclass.h"

namespace vesk {
namespace {

/// Plain messages are task dialogs too, and every task dialog opens with its buttons under the pointer.
bool UsesModernBoxes() {
    return IsFeatureOn(Feature::TaskDialogMessages);
}

std::vector<ItemRect> PushButtonRects(HWND box) {
    std::vector<ItemRect> rects;
    const auto collect = [](HWND child, LPARAM found) CALLBACK -> BOOL {
        wchar_t className[16] = {};
        GetClassNameW(child, className, static_cast<int>(std::size(className)));
        const NativeWindow button(child);
        if (EqualsNoCase(className, WC_BUTTONW) && (button.Style() & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            reinterpret_cast<std::vector<ItemRect>*>(found)->push_back(button.ScreenRect());
        }
        return TRUE;
    };
    EnumChildWindows(box, collect, reinterpret_cast<LPARAM>(&rects));
    return rects;
}

void MoveButtonsUnderPointer(const NativeWindow& box) {
    const std::vector<ItemRect> buttons = PushButtonRects(box);
    NativeWindow owner = box;
    while (const HWND next = GetWindow(owner, GW_OWNER)) owner = next;
    if (buttons.empty() || owner.Handle() == box.Handle()) return;

    const int x =
        buttons.size() == 1 ? buttons[0].Right() - box.ColumnsToPixels(2) : (buttons[0].Right() + buttons[1].x) / 2;
    const POINT pointer = GetCursorScreenPos();
    const ItemRect moved = box.ScreenRect().Moved(pointer.x - x, pointer.y - buttons[0].Centre().y);
    const ItemRect bounds = owner.ScreenRect();
    if (bounds.Contains(moved.TopLeft()) && bounds.Contains({moved.Right() - 1, moved.Bottom() - 1})) {
        box.Move(moved);
    } else if (IsRunningUnderWine()) {
        box.Move(moved.Moved(bounds.Centre().x - moved.Centre().x, bounds.Centre().y - moved.Centre().y));
    }
}

/// Some task dialogs close on Escape and the close box only through a Cancel button, which a one-button message lacks.
/// Such a box then ends as it does where the system handles this itself.
void CancelWithoutCancelButton(HWND box) {
    SubclassControl(box, [box](const SubclassMessage& message) {
        const bool cancels =
            message.id == WM_CLOSE ||
            (message.id == WM_COMMAND && LOWORD(message.wParam) == IDCANCEL && !GetDlgItem(box, IDCANCEL));
        if (!cancels) return message.Forward();
        EndDialog(box, IDCANCEL);
        return LRESULT{0};
    });
}

HRESULT CALLBACK PlaceWhenCreated(HWND handle, UINT notification, WPARAM, LPARAM, LONG_PTR cancellable) noexcept {
    if (notification != TDN_CREATED) return S_OK;
    if (cancellable) CancelWithoutCancelButton(handle);
    const NativeWindow box(handle);
    if (!GetWindow(box, GW_OWNER)) {
        ShowWindow(box, SW_SHOWNORMAL);
        box.ForceForeground();
    }
    if (UsesModernBoxes()) MoveButtonsUnderPointer(box);
    return S_OK;
}

const wchar_t* TaskDialogIcon(UINT type) {
    if ((type & MB_ICONMASK) == MB_ICONERROR) return TD_ERROR_ICON;
    return (type & MB_ICONMASK) == MB_ICONWARNING ? TD_WARNING_ICON : TD_INFORMATION_ICON;
}

int Show(MessageBoxRequest& request) {
    TASKDIALOGCONFIG config{};
    config.hwndParent = request.owner;
    // Every button set that has a Cancel button is odd.
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | (request.type & MB_OKCANCEL ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
    config.pszWindowTitle = request.caption.c_str();
    config.pszContent = request.text.c_str();
    config.pszMainIcon = request.icon ? request.icon : TaskDialogIcon(request.type);
    config.nDefaultButton = request.defaultId;
    config.pszVerificationText = request.checkBoxText.empty() ? nullptr : request.checkBoxText.c_str();
    // A check box question is brought forward and placed under the pointer only together with the modern boxes.
    const bool question = !request.checkBoxText.empty();
    config.pfCallback = question && !UsesModernBoxes() ? nullptr : PlaceWhenCreated;
    const bool offersCancel = std::ranges::any_of(request.buttons, [](const auto& b) { return b.id == IDCANCEL; });
    config.lpCallbackData = (config.dwFlags & TDF_ALLOW_DIALOG_CANCELLATION) && !offersCancel;
    const std::optional<int> chosen = RunTaskDialog(config, request.buttons, request.checked);
    return chosen ? *chosen : RunClassicMessageBox(request);
}

int ShowPlainMessage(UINT type, HWND owner, const WideString& text, const WideString& caption) {
    if (UsesModernBoxes()) {
        const MessageBoxButton buttons[] = {{IDOK, L"OK"}};
        return ShowMessageBox((type & MB_ICONMASK) | MB_OKCANCEL, owner, text, caption, buttons);
    }
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

bool AskEither(UINT type, HWND owner, const WideString& text, const WideString& caption, const WideString& first,
               const WideString& second, int defaultId = 0) {
    const bool cancellable = (type & MB_TYPEMASK) == MB_OKCANCEL;
    const MessageBoxButton buttons[] = {{cancellable ? IDOK : IDYES, first}, {cancellable ? IDCANCEL : IDNO, second}};
    return ShowMessageBox(type, owner, text, caption, buttons, defaultId) == buttons[0].id;
}

}  // namespace

int ShowMessageBox(UINT type, HWND owner, const WideString& text, const WideString& caption,
                   std::span<const MessageBoxButton> buttons, int defaultId, const wchar_t* icon) {
    MessageBoxRequest request{type, owner, text, caption, buttons, defaultId};
    request.icon = icon;
    return Show(request);
}

int ShowInfoMessage(HWND owner, const WideString& text, const WideString& caption) {
    return ShowPlainMessage(MB_ICONINFORMATION, owner, text, caption);
}

int ShowWarningMessage(HWND owner, const WideString& text, const WideString& caption) {
    return ShowPlainMessage(MB_ICONWARNING, owner, text, caption);
}

int ShowErrorMessage(HWND owner, const WideString& text, const WideString& caption) {
    return ShowPlainMessage(MB_ICONERROR | MB_TASKMODAL, owner, text, caption);
}

void ShowInfoBox(const WideString& buttonText, const WideString& caption, HWND owner, const WideString& text) {
    const MessageBoxButton button{IDOK, buttonText};
    ShowMessageBox(MB_ICONINFORMATION, owner, text, caption, {&button, 1});
}

void ShowErrorBox(const WideString& buttonText, const WideString& caption, HWND owner, const WideString& text) {
    const MessageBoxButton button{IDOK, buttonText};
    ShowMessageBox(MB_ICONERROR, owner, text, caption, {&button, 1});
}

int AskYesNoCancel(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
                   const WideString& no, const WideString& cancel) {
    const MessageBoxButton buttons[] = {{IDYES, yes}, {IDNO, no}, {IDCANCEL, cancel}};
    return ShowMessageBox(MB_ICONQUESTION | MB_YESNOCANCEL, owner, text, caption, buttons);
}

bool AskYesNo(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
              const WideString& no) {
    return AskEither(MB_ICONQUESTION | MB_YESNO, owner, text, caption, yes, no);
}

bool AskYesNoWarning(HWND owner, const WideString& text, const WideString& caption, const WideString& yes,
                     const WideString& no) {
    return AskEither(MB_ICONWARNING | MB_YESNO, owner, text, caption, yes, no);
}

bool AskTwoChoices(HWND owner, const WideString& text, const WideString& caption, const WideString& first,
                   const WideString& second) {
    return AskEither(MB_ICONQUESTION | MB_OKCANCEL, owner, text, caption, first, second);
}

bool AskQuitSetup(HWND owner, const WideString& text, const WideString& carryOn) {
    return AskEither(MB_ICONQUESTION | MB_OKCANCEL, owner, text, L"Setup Afsluiten", L"Niet Installeren", carryOn,
                     IDCANCEL);
}

bool AskYesNoTopmost(const WideString& text, const WideString& caption, const WideString& yes, const WideString& no) {
    constexpr UINT Type = MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST;
    const MessageBoxButton buttons[] = {{IDYES, yes}, {IDNO, no}};
    MessageBoxRequest request{Type, nullptr, text, caption, buttons};
    return RunClassicMessageBox(request) == IDYES;
}

int ShowCheckBoxQuestion(HWND owner, const WideString& text, const WideString& caption, const WideString& checkBoxText,
                         bool& checked, std::span<const MessageBoxButton, 2> buttons) {
    MessageBoxRequest request{MB_ICONQUESTION | MB_YESNO, owner, text, caption, buttons, 0, checkBoxText, checked};
    const int chosen = Show(request);
    checked = request.checked;
    return chosen;
}

bool AskWithCheckBox(HWND owner, const WideString& text, const WideString& caption, const WideString& checkBoxText,
                     bool& checked, const WideString& yes, const WideString& no) {
    const MessageBoxButton buttons[] = {{IDYES, yes}, {IDNO, no}};
    return ShowCheckBoxQuestion(owner, text, caption, checkBoxText, checked, buttons) == IDYES;
}

}  // namespace vesk
