/*
 * Provides the frame for dialogs made of rows, each with a label and a control or spanning the
 * full width. OnInit creates the grid, calls the derived class's Build to fill it, then adds the
 * separator and the buttons and fits the window. The row helpers work on that grid and so can be
 * used only from Build onwards. ReadNumber and Refuse serve OnOK: they show a balloon at the
 * faulty field and report the failure. AskNumber uses all this for a dialog with a single number.
 */
#include "editor/dialogs/objects/form_dialog.h"

#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"

namespace varnelo {
namespace {

/// The label, a gap and the control.
constexpr int ColumnCount = 3;
constexpr int SeparatorHeight = 2;

class NumberDialog final : public FormDialog {
public:
    NumberDialog(const NumberQuestion& question, int initial)
        : FormDialog(question.form), value(initial), question_(question) {}

    // Holds the start value until OnOK replaces it. A refused number leaves it empty, but
    // AskNumber reads it only after the dialog has been confirmed.
    std::optional<int> value;

private:
    static constexpr int NumberId = 101;

    void Build() override {
        AddNumberRow(NumberId, question_.label, question_.minimum, question_.maximum, *value, question_.labelId);
        // The text field has the id after that of the arrows. ES_NUMBER keeps anything but digits
        // from being typed, a minus sign included.
        if (question_.digitsOnly) Item(NumberId + 1).ChangeStyle(0, ES_NUMBER);
    }

    bool OnOK() override {
        value = ReadNumber(NumberId, question_.outOfRangeMessage);
        return value.has_value();
    }

    const NumberQuestion& question_;
};

}  // namespace

void FormDialog::OnInit() {
    SetText(options_.caption);
    Layout().SetResponsive(false);
    rows_ = &Layout().AddGrid();
    Build();
    // Without a button row there is no separator either, and the minimum height is not applied.
    if (!options_.buttonRow) return FitToLayout(DluToPixelsX(options_.minimumWidth));

    const ItemId separator = options_.lineId == NoItem ? ItemId(nextLabelId_++) : options_.lineId;
    CreateLabel(separator, {}, SS_ETCHEDHORZ);
    // Takes up the extra height, so the separator and buttons stay at the bottom when the window
    // is made taller than its rows.
    if (options_.minimumHeight > 0) Layout().AddStretchRow();
    Layout().AddVerticalSpace(DluToPixelsY(dlu::Margin)).AddControlWith(separator, 0, SeparatorHeight, Stretch, 0);
    if (!options_.okText.empty()) CreateButton(IDOK, WideString(options_.okText), BS_DEFPUSHBUTTON);
    CreateButton(IDCANCEL, L"Annuleer");
    if (!options_.helpTopic.empty()) CreateButton(IDHELP, L"Help");
    FitToLayout(DluToPixelsX(options_.minimumWidth));
    const ItemRect client = ClientRect();
    // The width was already respected while fitting, so only a height that falls short needs a
    // second pass.
    if (client.height >= DluToPixelsY(options_.minimumHeight)) return;
    ResizeClientArea(client.width, DluToPixelsY(options_.minimumHeight));
    UpdateLayout();
    CentreOnParent();
}

void FormDialog::OnHelp() {
    if (!options_.helpTopic.empty()) OpenHelpTopic(options_.helpTopic);
}

void FormDialog::StartRow() {
    if (!rows_->IsEmpty()) rows_->AddRowGap();
}

ItemId FormDialog::NewLabel(const WideString& text, ItemId id) {
    if (id == NoItem) id = nextLabelId_++;
    // SS_NOPREFIX shows an ampersand in the text as it is. WS_GROUP ends a group of radio buttons
    // created before the label.
    CreateLabel(id, text, SS_LEFT | SS_NOPREFIX | WS_GROUP);
    return id;
}

// Fills the label and gap columns. The caller must add the control as the third, or the next row
// starts out of step.
LayoutBox& FormDialog::AddRow(const WideString& label, ItemId labelId) {
    StartRow();
    return rows_->AddLabel(NewLabel(label, labelId)).AddHorizontalSpace(DluToPixelsX(dlu::Margin));
}

LayoutBox& FormDialog::AddWideRow() {
    StartRow();
    LayoutBox& row = rows_->AddGrid();
    // Applies to the grid just added, which then takes the width of label, gap and control
    // together.
    rows_->Span(ColumnCount);
    return row;
}

void FormDialog::AddNumberRow(ItemId id, const WideString& label, int minimum, int maximum, int value, ItemId labelId) {
    LayoutBox& row = AddRow(label, labelId);
    CreateUpDown(id, minimum, maximum, value);
    row.AddUpDown(id, NumberColumns);
}

ComboBox FormDialog::AddComboRow(ItemId id, const WideString& label, const StringList& entries, int selection) {
    LayoutBox& row = AddRow(label);
    CreateComboBox(id).Fill(entries, selection);
    row.AddComboBox(id);
    return Combo(id);
}

void FormDialog::AddCheckBoxRow(ItemId id, const WideString& text, bool checked) {
    CreateCheckBox(id, text, checked, WS_GROUP);
    AddWideRow().AddCheckBox(id);
}

void FormDialog::AddChoiceButton(ItemId id, const WideString& text, std::function<void()> choose) {
    AddChoiceButton(AddWideRow(), id, text, std::move(choose));
}

void FormDialog::AddChoiceButton(LayoutBox& box, ItemId id, const WideString& text, std::function<void()> choose) {
    CreateButton(id, text);
    box.AddButton(id).Weigh(Stretch, Indifferent);
    // The choice runs before the dialog ends, so its result is in place when DoModal returns. The
    // handler keeps the function, so whatever that refers to must live as long as the dialog.
    OnClick(id, [this, choose = std::move(choose)] {
        choose();
        End(IDOK);
    });
}

std::optional<int> FormDialog::ReadNumber(ItemId id, const WideString& message, ItemId balloonAt) {
    int minimum = 0;
    int maximum = 0;
    // The limits come from the arrows themselves, so the check cannot differ from the range they
    // were given.
    Spin(id).Send(UDM_GETRANGE32, &minimum, &maximum);
    const int value = ParseInt(GetDlgItemString(id + 1));
    if (value >= minimum && value <= maximum) return value;
    Refuse(balloonAt == NoItem ? id : balloonAt, message);
    return std::nullopt;
}

// Returns false in every case, so that OnOK can refuse and return in one statement.
bool FormDialog::Refuse(ItemId id, const WideString& message, const WideString& title) {
    ShowBalloonTip(id, message, title, TTI_WARNING);
    return false;
}

std::optional<int> AskNumber(HWND owner, const NumberQuestion& question, int value) {
    NumberDialog dialog(question, value);
    return dialog.DoModal(owner) ? dialog.value : std::nullopt;
}

}  // namespace varnelo
