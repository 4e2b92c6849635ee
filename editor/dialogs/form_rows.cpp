/*
 * Builds a form row by row, creating native controls and adding them to a layout box of three
 * columns. Methods that add a row go through StartRow for the gap above it, then fill the label,
 * gap and control cells or span all three. Row and its variants return a box that the caller
 * fills. The free functions add a control to a box without starting a row, so they can fill such a
 * box.
 */
#include "editor/dialogs/form_rows.h"

#include "vesk/controls/buttons.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

constexpr int ColumnCount = 3;  // The label, a gap and the control.

}  // namespace

// The first row gets no gap, and neither does the first row inside a new group, whose box is still
// empty.
void FormRows::StartRow() {
    if (!box_.IsEmpty()) box_.AddVerticalSpace(window_.DluToPixelsY(spacing_.rowGap));
}

void FormRows::AddLabel(LayoutBox& box, ItemId labelId, const WideString& label) {
    window_.CreateLabel(labelId, label);
    // A reference into the item just added, so that the next line can widen it. The width is only
    // ever raised: a labelWidth_ of 0 leaves the label's own.
    int& width = box.AddLabel(labelId).Last().sizing.minWidth;
    width = std::max(width, window_.DluToPixelsX(labelWidth_));
}

LayoutBox& FormRows::Row(ItemId control, const WideString& label, ItemId labelId) {
    StartRow();
    // Control 12 gets label 1012 unless the caller names another. The label is created before its
    // control because Windows passes a label's access key on to the control that follows.
    AddLabel(box_, labelId == NoItem ? LabelOf(control) : labelId, label);
    return box_.AddColumnGap().AddBox();
}

LayoutBox& FormRows::SwitchingRow(std::initializer_list<std::pair<ItemId, const wchar_t*>> labels) {
    StartRow();
    // The labels share one box and so take one cell, which keeps the row at three columns however
    // many there are.
    LayoutBox& lead = box_.AddBox();
    for (const auto& [id, text] : labels) AddLabel(lead, id, text);
    return box_.AddColumnGap().AddBox();
}

LayoutBox& FormRows::WideRow() {
    StartRow();
    LayoutBox& row = box_.AddBox();
    // Applies to the box just added, so it has to come before anything else goes into box_.
    box_.Span(ColumnCount);
    return row;
}

FormRows FormRows::Group(ItemId frame, const WideString& title) {
    StartRow();
    window_.CreateGroupBox(frame, title);
    LayoutGroupBox& group = box_.AddGroup(frame);
    // Both values are needed; with one alone the group keeps its default padding. The bottom is
    // dlu::Margin in either spacing set here.
    if (spacing_.groupTop && spacing_.groupSide) {
        const int side = window_.DluToPixelsX(*spacing_.groupSide);
        group.SetPadding({side, window_.DluToPixelsY(*spacing_.groupTop), side, window_.DluToPixelsY(dlu::Margin)});
    }
    box_.Span(ColumnCount);
    // The inner form takes over label width and spacing, but adds its rows to the group's box.
    return {window_, group, labelWidth_, spacing_};
}

EditBox FormRows::Text(ItemId id, const WideString& label, ItemId labelId) {
    LayoutBox& cell = Row(id, label, labelId);
    const EditBox edit = window_.CreateEdit(id);
    cell.AddEdit(id, EmptyListColumns);
    return edit;
}

void FormRows::Number(ItemId id, const WideString& label, int minimum, int maximum, int value, ItemId labelId) {
    LayoutBox& cell = Row(id, label, labelId);
    window_.CreateUpDown(id, minimum, maximum, value);
    cell.AddUpDown(id, NumberColumns).AddStretch();
}

LayoutBox& FormRows::Millimetres(ItemId id, std::wstring_view label, NumericEdit& edit, double value, ItemId labelId) {
    // A label "Width" reads "Width (mm):".
    LayoutBox& cell = Row(id, Format(L"%s (mm):", label), labelId);
    edit.Create(window_, id, value);
    return cell.AddUpDown(id, NumberColumns).AddStretch();
}

void FormRows::Millimetres(ItemId id, std::wstring_view label, NumericEdit& edit, ItemId pictureId, Picture picture,
                           ItemId labelId) {
    StartRow();
    // Picture and label share the label cell. The least label width applies to the text alone, so
    // the picture comes on top of it.
    LayoutBox& lead = box_.AddBox();
    AddPicture(window_, lead, pictureId, picture);
    AddLabel(lead.AddColumnGap(), labelId == NoItem ? LabelOf(id) : labelId, Format(L"%s (mm):", label));
    edit.Create(window_, id, 0);
    box_.AddColumnGap().AddBox().AddUpDown(id, NumberColumns).AddStretch();
}

void FormRows::CheckBox(ItemId id, const WideString& text, bool checked) {
    window_.CreateCheckBox(id, text, checked);
    WideRow().AddCheckBox(id).AddStretch();
}

void FormRows::Separator(ItemId id) {
    window_.CreateLabel(id, {}, SS_ETCHEDHORZ);
    // WideRow starts a row as well, so below other rows the line gets two gaps above it: 6 dialog
    // units at the default rowGap of 3.
    StartRow();
    WideRow().AddControlWith(id, 0, 2, Stretch, Indifferent);
}

void AddPushButton(Window& window, LayoutBox& box, ItemId id, const WideString& text, const WideString& tooltip) {
    window.CreateButton(id, text);
    if (!tooltip.empty()) window.AddTooltip(id, tooltip);
    box.AddButton(id);
}

void AddPictureButton(Window& window, LayoutBox& box, ItemId id, Picture picture, const WideString& tooltip,
                      bool bitmapStyle) {
    const NativeWindow button = window.CreateButton(id, {});
    if (bitmapStyle) {
        SetButtonBitmap(button.Handle(), picture);
    } else {
        SetButtonImage(button.Handle(), picture);
    }
    // The button has no text, so the tooltip is what names it.
    window.AddTooltip(id, tooltip);
    const int side = window.ButtonRowHeight() + 1;
    box.AddControlWith(id, side, side, Indifferent, Indifferent);
}

void AddRadioButton(Window& window, LayoutBox& box, ItemId id, const WideString& text, bool startsGroup) {
    // WS_GROUP marks where a set of radio buttons begins; the arrow keys stay within the set. Pass
    // startsGroup for the first button of a set only.
    window.CreateRadioButton(id, text, startsGroup ? WS_GROUP | WS_TABSTOP : 0);
    box.AddCheckBox(id);
}

void AddPicture(Window& window, LayoutBox& box, ItemId id, Picture picture) {
    const SIZE size = PictureSize(picture, window.GetDpi());
    window.CreateLabel(id, {}, SS_ICON | SS_CENTERIMAGE).Send(STM_SETICON, PictureIcon(picture, size.cx, size.cy));
    box.AddControlWith(id, size.cx, size.cy, Indifferent, Indifferent);
}

std::optional<int> ReadNumberField(const UpDown& arrows) {
    int first = 0;
    int last = 0;
    arrows.Send(UDM_GETRANGE32, &first, &last);
    // Reads the typed text itself, so that a value out of range is noticed. Both ends count: with
    // a range of 1 to 32, "32" gives 32, while "33" or an empty field gives nothing.
    const std::optional<int> value = TryParseInt(arrows.Buddy().GetText());
    return value && *value >= first && *value <= last ? value : std::nullopt;
}

}  // namespace varnelo
