#pragma once

#include <chrono>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/controls/numeric_edit.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/window.h"

namespace varnelo {

/// A field that is being typed in gets this long before its value is complained about.
inline constexpr std::chrono::milliseconds TypingPause{550};

/// The id of the label that FormRows gives a control. Controls keep their own ids below 1000.
constexpr ItemId LabelOf(ItemId control) {
    return control + 1000;
}

/// Room between a form's rows and, above and beside their contents, in its groups, in dialog units. Groups without
/// both take the layout's own.
struct FormSpacing {
    int rowGap = 3;
    std::optional<int> groupTop;
    std::optional<int> groupSide;
};

/// Creates the controls of a form from top to bottom and lays them out, labels in a column at the left.
class FormRows {
public:
    /// Forms with the same least label width, in dialog units, line up under one another.
    explicit FormRows(Window& window, int labelWidth = 0, FormSpacing spacing = {})
        : FormRows(window, window.Layout(), labelWidth, spacing) {}
    FormRows(Window& window, LayoutBox& box, int labelWidth = 0, FormSpacing spacing = {})
        : window_(window), box_(box), labelWidth_(labelWidth), spacing_(spacing) {}

    /// Starts a row with a label. Answers the box for the control, which is to be created next.
    /// Without an id of its own the label takes `LabelOf(control)`.
    LayoutBox& Row(ItemId control, const WideString& label, ItemId labelId = NoItem);
    /// A row whose label changes with what it shows: the labels share the label column, to be included one at a
    /// time.
    LayoutBox& SwitchingRow(std::initializer_list<std::pair<ItemId, const wchar_t*>> labels);
    /// A row without a label, over the whole width.
    LayoutBox& WideRow();
    FormRows Group(ItemId frame, const WideString& title);

    template <class Texts = std::initializer_list<const wchar_t*>>
    ComboBox Choice(ItemId id, const WideString& label, const Texts& entries = {}, ItemId labelId = NoItem) {
        LayoutBox& cell = Row(id, label, labelId);
        const ComboBox combo = window_.CreateComboBox(id);
        combo.Fill(entries);
        cell.AddComboBox(id, combo.Count() == 0 ? EmptyListColumns : 0);
        return combo;
    }
    EditBox Text(ItemId id, const WideString& label, ItemId labelId = NoItem);
    // The edit box of these two has the next id.
    void Number(ItemId id, const WideString& label, int minimum, int maximum, int value, ItemId labelId = NoItem);
    /// The label gets the unit.
    LayoutBox& Millimetres(ItemId id, std::wstring_view label, NumericEdit& edit, double value = 0,
                           ItemId labelId = NoItem);
    /// With a picture before the label.
    void Millimetres(ItemId id, std::wstring_view label, NumericEdit& edit, ItemId pictureId, Picture picture,
                     ItemId labelId = NoItem);
    void CheckBox(ItemId id, const WideString& text, bool checked = false);
    void Separator(ItemId id);

    /// Of a number field.
    static constexpr float NumberColumns = 12;

private:
    static constexpr float EmptyListColumns = 20;

    void StartRow();
    void AddLabel(LayoutBox& box, ItemId labelId, const WideString& label);

    Window& window_;
    LayoutBox& box_;
    int labelWidth_;
    FormSpacing spacing_;
};

// Each creates a control and adds it to a box.

void AddPushButton(Window& window, LayoutBox& box, ItemId id, const WideString& text, const WideString& tooltip = {});
/// A bitmap button is shown in the system's bitmap style (an icon under Wine); any other in its icon style.
void AddPictureButton(Window& window, LayoutBox& box, ItemId id, Picture picture, const WideString& tooltip,
                      bool bitmapStyle = false);
void AddRadioButton(Window& window, LayoutBox& box, ItemId id, const WideString& text, bool startsGroup = false);
void AddPicture(Window& window, LayoutBox& box, ItemId id, Picture picture);

/// The number in the edit box of an up-down control; nothing when it is no number within the control's range.
std::optional<int> ReadNumberField(const UpDown& arrows);

}  // namespace varnelo
