#include "classic_message_box.h"

#include <algorithm>

#include "vesk/core/scope.h"
#include "vesk/window/dialog_items.h"
#include "vesk/window/subclass.h"

namespace vesk {
namespace {

constexpr int CheckBoxId = 100;

// Pixels.
constexpr int TextPadding = 12;
constexpr int ButtonGap = 8;
constexpr int ButtonMargin = 5;
constexpr int ButtonsAboveBottom = 12;
constexpr int ButtonsAboveCheckBox = 32;
/// A box too narrow for its buttons becomes as wide as they are and this much more, and as high as its client area
/// and a button and this much more.
constexpr int WidenedBoxExtraWidth = 7;
constexpr int WidenedBoxExtraHeight = 5;
constexpr int CheckBoxLeft = 7;
constexpr int CheckBoxMargin = 5;
constexpr int CheckBoxExtraHeight = 14;
/// The message of a check box question is padded to this many characters, so that the box has room for the check box.
constexpr size_t CheckBoxQuestionLength = 112;
/// The static that holds the message of the system's box.
constexpr int MessageTextId = 0xFFFF;

/// The box that is opening and the hook that waits for its first activation; set only until then.
struct OpeningBox {
    MessageBoxRequest* request = nullptr;
    HHOOK hook = nullptr;
};

thread_local OpeningBox opening;

void StopWaiting() {
    if (opening.hook) UnhookWindowsHookEx(opening.hook);
    opening = {};
}

void Enlarge(const DialogItems& box, int clientWidth, int extraHeight) {
    const int extraWidth = std::max(clientWidth - box.ClientRect().width, 0);
    box.Move(box.ScreenRect().Inset(-(extraWidth + 1) / 2, -(extraHeight + 1) / 2));
}

void RelabelButtons(const DialogItems& box, std::span<const MessageBoxButton> buttons, bool belowCheckBox) {
    int widest = 0;
    bool allFit = true;
    for (const MessageBoxButton& button : buttons) {
        box.SetDlgItemString(button.id, button.text);
        const int textWidth = box.MeasureDlgItemTextWidth(button.id);
        allFit = allFit && textWidth <= box.GetDlgItemRect(button.id).width;
        widest = std::max(widest, textWidth);
    }
    if (allFit) return;

    // One width for all, in a row that ends at the right margin, or starts at the left one in a box widened for it.
    const int width = widest + TextPadding;
    const int buttonHeight = box.GetDlgItemRect(buttons.front().id).height;
    const int total = static_cast<int>(buttons.size()) * (width + ButtonGap);  // Each button with the gap after it.
    ItemRect client = box.ClientRect();
    int x = client.width - ButtonMargin - (total - ButtonGap);
    if (x < ButtonMargin) {
        const ItemRect window = box.ScreenRect();
        const int widened = std::max(window.width, total + WidenedBoxExtraWidth);
        box.Move({window.x - (widened - window.width) / 2, window.y, widened,
                  client.height + buttonHeight + WidenedBoxExtraHeight});
        client = box.ClientRect();
        x = ButtonMargin;
    }
    const int bottom = client.height - (belowCheckBox ? ButtonsAboveCheckBox : ButtonsAboveBottom);
    for (const MessageBoxButton& button : buttons) {
        box.SetDlgItemPos(button.id, {x, bottom - buttonHeight, width, buttonHeight});
        x += width + ButtonGap;
    }
}

void AddCheckBox(const DialogItems& box, MessageBoxRequest& request) {
    const NativeWindow checkBox = box.CreateCheckBox(CheckBoxId, request.checkBoxText, request.checked);
    const NativeWindow message = box.Item(MessageTextId);
    checkBox.SetFont((message.Exists() ? message : box.Item(request.buttons.front().id)).Font());
    const int width = box.MeasureCheckBoxWidth(CheckBoxId);
    const int height = checkBox.MeasureTextHeight(request.checkBoxText, width);
    Enlarge(box, width + CheckBoxLeft, height + CheckBoxExtraHeight);
    const ItemRect client = box.ClientRect();
    checkBox.Move({CheckBoxLeft, client.height - CheckBoxMargin - height, client.width - CheckBoxLeft, height});
    SubclassControl(box, [&request, checkBox](const SubclassMessage& message) -> LRESULT {
        if (message.id != WM_COMMAND || LOWORD(message.wParam) != CheckBoxId) return message.Forward();
        request.checked = checkBox.Send(BM_GETCHECK) == BST_CHECKED;
        return 0;
    });
}

/// A box may be activated before it has placed its own buttons.
void AdaptOnceLaidOut(const DialogItems& box, MessageBoxRequest& request) {
    constexpr UINT AdaptMessage = WM_APP;
    SubclassControl(box, [box, &request](const SubclassMessage& message) -> LRESULT {
        if (message.id != AdaptMessage) return message.Forward();
        const bool withCheckBox = !request.checkBoxText.empty();
        if (withCheckBox) AddCheckBox(box, request);
        RelabelButtons(box, request.buttons, withCheckBox);
        InvalidateRect(box, nullptr, TRUE);
        return 0;
    });
    box.Post(AdaptMessage);
}

LRESULT CALLBACK AdaptOnActivation(int code, WPARAM wParam, LPARAM lParam) noexcept {
    const DialogItems box(reinterpret_cast<HWND>(wParam));
    if (code == HCBT_ACTIVATE && opening.request && box.Item(opening.request->buttons.front().id).Exists()) {
        MessageBoxRequest& request = *opening.request;
        StopWaiting();
        AdaptOnceLaidOut(box, request);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

/// A task dialog takes the Cancel family only to let Escape close a one-button message; the classic box would show a
/// Cancel button of its own in the system's language.
UINT ClassicType(const MessageBoxRequest& request) {
    const bool offersCancel = std::ranges::any_of(request.buttons, [](const auto& b) { return b.id == IDCANCEL; });
    if ((request.type & MB_TYPEMASK) != MB_OKCANCEL || offersCancel) return request.type;
    return (request.type & ~MB_TYPEMASK) | MB_OK;
}

UINT DefaultButtonFlag(const MessageBoxRequest& request) {
    const auto button = std::ranges::find(request.buttons, request.defaultId, &MessageBoxButton::id);
    return button == request.buttons.end() ? 0 : static_cast<UINT>(button - request.buttons.begin()) * MB_DEFBUTTON2;
}

}  // namespace

int RunClassicMessageBox(MessageBoxRequest& request) {
    // The check box belongs to the one question of this kind that can be open.
    static bool checkBoxQuestionOpen = false;
    const bool withCheckBox = !request.checkBoxText.empty();
    if (withCheckBox && checkBoxQuestionOpen) return 0;
    const ScopedValue checkBoxOpen(checkBoxQuestionOpen, checkBoxQuestionOpen || withCheckBox);
    if (!request.buttons.empty()) {
        StopWaiting();
        opening = {&request, SetWindowsHookExW(WH_CBT, AdaptOnActivation, nullptr, GetCurrentThreadId())};
    }
    // A box that never opened leaves its hook behind.
    const ScopeExit stop([&request] {
        if (opening.request == &request) StopWaiting();
    });
    WideString text = request.text;
    if (withCheckBox && text.size() < CheckBoxQuestionLength) text.resize(CheckBoxQuestionLength, L' ');
    const int chosen = MessageBoxW(request.owner, text.c_str(), request.caption.c_str(),
                                   ClassicType(request) | DefaultButtonFlag(request));
    return chosen == 0 ? IDCANCEL : chosen;
}

}  // namespace vesk
