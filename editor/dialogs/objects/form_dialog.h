#pragma once

#include <optional>

#include "score/model/namespace.h"
#include "vesk/window/dialog.h"

namespace varnelo {

struct FormOptions {
    WideString caption;
    /// Without a topic there is no Help button.
    std::wstring_view helpTopic = {};
    /// Without a text there is no default button, and Enter ends nothing.
    std::wstring_view okText = L"OK";
    /// In dialog units.
    int minimumWidth = 180;
    /// Without the line and the row of buttons under the rows, the dialog's own rows end it.
    bool buttonRow = true;
    /// In dialog units; what the rows leave stands between them and the line above the buttons.
    int minimumHeight = 0;
    /// Of the line above the buttons; without one it takes an id that nothing else needs to know.
    ItemId lineId = NoItem;
};

/// A dialog of labelled rows above a line and the standard buttons. A derived class adds its rows in `Build`.
class FormDialog : public Dialog {
public:
    explicit FormDialog(FormOptions options) : options_(std::move(options)) {}

    bool OnOK() override { return !options_.okText.empty(); }
    void OnHelp() override;

protected:
    static constexpr float NumberColumns = 11;

    /// Creates the controls in tab order, and adds them to the rows.
    virtual void Build() = 0;

    /// Starts a row with a label; its control goes into the box that is answered.
    LayoutBox& AddRow(const WideString& label, ItemId labelId = NoItem);
    /// Starts a row with a box that takes the whole width.
    LayoutBox& AddWideRow();
    /// The arrows get this id and their edit box the next.
    void AddNumberRow(ItemId id, const WideString& label, int minimum, int maximum, int value, ItemId labelId = NoItem);
    ComboBox AddComboRow(ItemId id, const WideString& label, const StringList& entries, int selection);
    void AddCheckBoxRow(ItemId id, const WideString& text, bool checked);
    /// A button across the dialog that makes a choice and ends it as OK does.
    void AddChoiceButton(ItemId id, const WideString& text, std::function<void()> choose);
    /// The same in a box of the caller's.
    void AddChoiceButton(LayoutBox& box, ItemId id, const WideString& text, std::function<void()> choose);
    /// Without an id of its own, the label takes one that nothing else needs to know.
    ItemId NewLabel(const WideString& text, ItemId id = NoItem);

    /// Nothing, and a balloon with the message, when the text lies outside the range of its arrows. The balloon
    /// points at the arrows unless another control is named.
    std::optional<int> ReadNumber(ItemId id, const WideString& message, ItemId balloonAt = NoItem);
    /// Points at the control and answers false, for `OnOK` to return.
    bool Refuse(ItemId id, const WideString& message, const WideString& title = {});

private:
    static constexpr int FirstLabelId = 30000;

    void OnInit() final;
    void StartRow();

    FormOptions options_;
    LayoutBox* rows_ = nullptr;
    int nextLabelId_ = FirstLabelId;
};

/// Asks for one whole number.
struct NumberQuestion {
    FormOptions form;
    WideString label;
    int minimum = 0;
    int maximum = 0;
    WideString outOfRangeMessage;
    /// The field takes no other characters.
    bool digitsOnly = false;
    ItemId labelId = NoItem;
};

std::optional<int> AskNumber(HWND owner, const NumberQuestion& question, int value);

}  // namespace varnelo
