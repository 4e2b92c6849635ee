#include "vesk/controls/message_dialog.h"

#include <algorithm>
#include <span>

#include "task_dialog.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/dialog.h"

namespace vesk {
namespace {

/// A command link's text with its note, in characters.
constexpr size_t LongestLinkText = 519;

/// The list ends at the first entry whose id is not above 0.
std::span<const MessageDialogButton> Choices(const MessageDialog& message) {
    const auto end = std::ranges::find_if(message.buttons, [](const MessageDialogButton& b) { return b.id <= 0; });
    return {message.buttons.begin(), end};
}

void ShowHelp(const MessageDialog& message) {
    if (message.onHelp) {
        message.onHelp();
    } else {
        OpenHelpTopic(L"index");
    }
}

HRESULT CALLBACK OnTaskDialogEvent(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) noexcept {
    const auto& message = *reinterpret_cast<const MessageDialog*>(data);
    if (notification == TDN_CREATED && message.onShown) message.onShown(dialog);
    if (notification != TDN_HELP) return S_OK;
    ShowHelp(message);
    return S_FALSE;
}

std::optional<int> RunAsTaskDialog(MessageDialog& message) {
    std::vector<MessageBoxButton> links;
    for (const MessageDialogButton& button : Choices(message)) {
        const bool showsNote = !button.note.empty() && !IsRunningUnderWine();
        WideString text = showsNote ? button.text + L'\n' + button.note : button.text;
        if (text.size() > LongestLinkText) text.resize(LongestLinkText);
        links.push_back({button.id, std::move(text)});
    }
    TASKDIALOGCONFIG config{};
    config.hwndParent = message.owner;
    config.dwFlags = TDF_USE_COMMAND_LINKS | (message.allowCancel ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
    if (message.showCancel) config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    if (message.closeButtonOnly) config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    config.pszWindowTitle = message.caption.c_str();
    config.pszMainInstruction = message.heading.c_str();
    config.pszContent = message.content.c_str();
    config.nDefaultButton = message.defaultId;
    config.pszVerificationText = message.showCheckBox ? message.checkBoxText.c_str() : nullptr;
    config.cxWidth = static_cast<UINT>(message.size.columns * 4);
    config.pfCallback = OnTaskDialogEvent;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&message);
    return RunTaskDialog(config, links, message.checked);
}

/// The same question without a task dialog.
class ChoiceDialog final : public Dialog {
public:
    explicit ChoiceDialog(MessageDialog& message) : message_(message) {}

    int Run() { return DoModal(message_.owner) ? chosen_ : MessageDialog::Cancelled; }

private:
    enum Control { Heading = 101, Content = 102, ShowAgain = 104, FirstChoice = 200, FirstNote = 300, Rule = 583 };

    void OnInit() override {
        constexpr int StandardWidth = 278;
        SetText(message_.caption);
        ChangeExtendedStyle(WS_EX_CONTEXTHELP, 0);
        if (!message_.showCancel) ChangeStyle(WS_SYSMENU, 0);
        headingFont_ = CreateDialogFontOffset(Handle(), 1, true);
        CreateLabel(Heading, message_.heading, SS_NOPREFIX).SetFont(headingFont_.get());
        CreateLabel(Content, message_.content, SS_NOPREFIX);
        Layout().AddText(Heading).AddRowGap().AddText(Content);
        AddChoices();
        constexpr int RuleGap = 2;  // Dialog units below the last text.
        CreateLabel(Rule, {}, SS_ETCHEDHORZ);
        Layout().AddVerticalSpace(DluToPixelsY(RuleGap)).AddControlWith(Rule, 0, DluToPixelsY(1), 1, 0);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON | WS_GROUP);
        if (message_.showCancel) CreateButton(IDCANCEL, L"Annuleer");
        // At the bottom left, beside the buttons.
        if (message_.showCheckBox) CreateCheckBox(ShowAgain, message_.checkBoxText, message_.checked, BS_MULTILINE);
        FitToLayout(std::max(DluToPixelsX(StandardWidth), ColumnsToPixels(message_.size.columns)),
                    message_.showCheckBox ? ShowAgain : NoItem);
        CentreOnScreen();
        // A caller that gives both measures sizes the dialog itself; the layout fills what it gets.
        if (message_.size.columns > 0 && message_.size.lines > 0) {
            ResizeClientArea(message_.size);
            UpdateLayout();
            CentreOnScreen();
        }
        if (message_.onShown) message_.onShown(Handle());
    }

    void AddChoices() {
        constexpr int NoteIndent = 13;
        constexpr float RadioMarkColumns = 1.29f;
        const std::span<const MessageDialogButton> choices = Choices(message_);
        const auto preferred = std::ranges::find(choices, message_.defaultId, &MessageDialogButton::id);
        int index = 0;
        for (const MessageDialogButton& button : choices) {
            Layout().AddRowGap();
            const ItemId radio = FirstChoice + index;
            CreateRadioButton(radio, button.text, index == 0 ? WS_GROUP | WS_TABSTOP : 0);
            // The content grows to the widest choice: its text, the mark and the room a radio mark takes beyond it.
            const int width = MeasureCheckBoxWidth(radio) + ColumnsToPixels(RadioMarkColumns);
            Layout().AddItem(radio, {width, TextRowHeight(), Indifferent, Indifferent, CellAlignment::Start});
            if (!button.note.empty()) {
                CreateLabel(FirstNote + index, button.note).ChangeStyle(WS_GROUP, 0);
                Layout().NewRow().AddBox().AddHorizontalSpace(DluToPixelsX(NoteIndent)).AddText(FirstNote + index);
            }
            ++index;
        }
        const auto start = preferred == choices.end() ? 0 : preferred - choices.begin();
        CheckDlgItem(FirstChoice + static_cast<int>(start), true);
    }

    bool OnOK() override {
        const std::span<const MessageDialogButton> choices = Choices(message_);
        for (int index = std::ssize(choices) - 1; index >= 0; --index) {
            if (IsDlgItemChecked(FirstChoice + index)) chosen_ = choices[index].id;
        }
        return true;
    }

    /// The check box takes the width of the content beside the buttons, and wraps its text in it.
    void LayoutAt(const ItemRect& area) override {
        constexpr int Margin = 7;  // Dialog units, as the layout's.
        constexpr int BesideOk = 50;
        constexpr int BesideCancel = 54;
        Dialog::LayoutAt(area);
        if (!message_.showCheckBox) return;
        const int reserved = 2 * Margin + BesideOk + (message_.showCancel ? BesideCancel : 0);
        ItemRect box = GetDlgItemRect(ShowAgain);
        box.width = std::max(area.width - DluToPixelsX(reserved), 0);
        SetDlgItemPos(ShowAgain, box);
    }

    bool OnCancel() override { return message_.allowCancel; }
    void OnHelp() override { ShowHelp(message_); }
    void OnDestroy() override {
        if (message_.showCheckBox) message_.checked = IsDlgItemChecked(ShowAgain);
    }

    MessageDialog& message_;
    UniqueFont headingFont_;
    int chosen_ = MessageDialog::Cancelled;
};

}  // namespace

int TaskDialogMessage(MessageDialog& dialog) {
    dialog.showCancel = dialog.showCancel && dialog.allowCancel;
    dialog.taskDialogUsed = TaskDialogsAvailable();
    if (!dialog.taskDialogUsed) return ChoiceDialog(dialog).Run();
    const std::optional<int> chosen = RunAsTaskDialog(dialog);
    return !chosen || *chosen < 0 || *chosen == IDCANCEL ? MessageDialog::Cancelled : *chosen;
}

}  // namespace vesk
