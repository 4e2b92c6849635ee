// Filling a LayoutBox, and the leaves that it is filled with.

#include <algorithm>

#include "vesk/window/layout/layout_box.h"

namespace vesk {
namespace {

LayoutSizing Natural(int width, int height, int horizontalWeight = 0) {
    return {width, height, horizontalWeight > 0 ? horizontalWeight : Indifferent, Indifferent, CellAlignment::Start};
}

}  // namespace

void ComboLayoutItem::Place(const ItemRect& rect) {
    Owner().Combo(GetId()).SetPos({rect.x, rect.y + 1, rect.width, Owner().ButtonRowHeight()});
}

void TextLayoutItem::SetWidth(int width) {
    sizing.minHeight = Owner().MeasureDlgItemTextHeight(GetId(), width);
}

void LayoutBox::Clear() {
    rows_.clear();
    concealedColumns_.clear();
    rowOpen_ = measured_ = false;
}

LayoutBox& LayoutBox::NewRow() {
    if (arrangement_ != Arrangement::Row) rowOpen_ = false;
    return *this;
}

LayoutNode& LayoutBox::AddNode(std::unique_ptr<LayoutNode> node) {
    if (!rowOpen_) rows_.emplace_back();
    rowOpen_ = arrangement_ != Arrangement::Column;
    measured_ = false;
    return *rows_.back().emplace_back(std::move(node));
}

LayoutBox& LayoutBox::AddItem(ItemId id, const LayoutSizing& itemSizing) {
    Add<LayoutItem>(owner_, id, itemSizing);
    return *this;
}

LayoutBox& LayoutBox::AddFixedControl(ItemId id, int width, int height) {
    return AddItem(id, {width, height});
}

LayoutBox& LayoutBox::AddControlWith(ItemId id, int minWidth, int minHeight, int horizontalWeight, int verticalWeight) {
    return AddItem(id, {minWidth, minHeight, horizontalWeight, verticalWeight});
}

LayoutBox& LayoutBox::AddWindowItem(const NativeWindow& window) {
    Add<WindowLayoutItem>(window, LayoutSizing{0, 0, Stretch, Stretch});
    return *this;
}

LayoutBox& LayoutBox::AddWindowItemWithWidth(const NativeWindow& window, int width) {
    Add<WindowLayoutItem>(window, LayoutSizing{width, 0, 0, Stretch});
    return *this;
}

LayoutBox& LayoutBox::AddLabel(ItemId id) {
    // The last letter's ink may reach beyond the measured width.
    const int width = owner_.MeasureDlgItemTextWidth(id) + owner_.DluToPixelsX(1);
    return AddItem(id, Natural(width, owner_.MeasureDlgItemTextHeight(id, width)));
}

LayoutBox& LayoutBox::AddText(ItemId id, float minColumns) {
    Add<TextLayoutItem>(owner_, id, Natural(owner_.ColumnsToPixels(minColumns), 0, Stretch));
    return *this;
}

LayoutBox& LayoutBox::AddCheckBox(ItemId id) {
    return AddItem(id, Natural(owner_.MeasureCheckBoxWidth(id), owner_.TextRowHeight()));
}

LayoutBox& LayoutBox::AddButton(ItemId id) {
    const int width = std::max(owner_.MeasureButtonWidth(id), owner_.DluToPixelsX(dlu::ButtonWidth));
    return AddItem(id, Natural(width, owner_.ButtonRowHeight()));
}

LayoutBox& LayoutBox::AddEdit(ItemId id, float minColumns, int weight) {
    return AddItem(id, Natural(owner_.ColumnsToPixels(minColumns), owner_.ButtonRowHeight(), weight));
}

LayoutBox& LayoutBox::AddComboBox(ItemId id, float minColumns, int weight) {
    constexpr float PaddingColumns = 2;
    const int frame = GetSystemMetrics(SM_CXVSCROLL) + owner_.ColumnsToPixels(PaddingColumns);
    const int width = minColumns > 0 ? owner_.ColumnsToPixels(minColumns) : owner_.Combo(id).WidestEntry() + frame;
    Add<ComboLayoutItem>(owner_, id, Natural(width, owner_.ButtonRowHeight() + 1, weight));
    return *this;
}

LayoutBox& LayoutBox::AddUpDown(ItemId id, float columns) {
    Add<UpDownLayoutItem>(owner_, id, Natural(owner_.ColumnsToPixels(columns), owner_.ButtonRowHeight()));
    return *this;
}

LayoutBox& LayoutBox::AddArea(ItemId id, CharSize minimum) {
    const SIZE size = owner_.CharsToPixels(minimum);
    return AddControlWith(id, size.cx, size.cy, Stretch, Stretch);
}

LayoutBox& LayoutBox::Span(int columns, int rows) {
    Last().sizing.columnSpan = std::max(columns, 1);
    Last().sizing.rowSpan = std::max(rows, 1);
    return *this;
}

LayoutBox& LayoutBox::Align(CellAlignment horizontal, CellAlignment vertical) {
    Last().sizing.horizontalAlignment = horizontal;
    Last().sizing.verticalAlignment = vertical;
    return *this;
}

LayoutBox& LayoutBox::Weigh(int horizontal, int vertical) {
    Last().sizing.horizontalWeight = horizontal;
    Last().sizing.verticalWeight = vertical;
    return *this;
}

LayoutBox& LayoutBox::AddSpacer(const LayoutSizing& spacerSizing) {
    Add<LayoutSpacer>(spacerSizing);
    return *this;
}

LayoutBox& LayoutBox::AddSpacerRow(const LayoutSizing& spacerSizing) {
    return NewRow().AddSpacer(spacerSizing).NewRow();
}

LayoutBox& LayoutBox::AddHorizontalSpace(int width) {
    return AddSpacer(Natural(width, 0));
}

LayoutBox& LayoutBox::AddColumnGap() {
    return AddHorizontalSpace(owner_.DialogUnitWidth());
}

LayoutBox& LayoutBox::AddStretch(int minWidth) {
    return AddSpacer(Natural(minWidth, 0, Stretch));
}

LayoutBox& LayoutBox::AddVerticalSpace(int height) {
    return AddSpacerRow(Natural(0, height));
}

LayoutBox& LayoutBox::AddRowGap() {
    return AddVerticalSpace(owner_.DluToPixelsY(dlu::Gap));
}

LayoutBox& LayoutBox::AddStretchRow(int minHeight) {
    return AddSpacerRow({0, minHeight, Indifferent, Stretch});
}

LayoutGroupBox& LayoutBox::AddGroup(ItemId frame) {
    constexpr int CaptionUnits = 11;
    LayoutGroupBox& group = Add<LayoutGroupBox>(owner_, frame);
    const int side = owner_.DluToPixelsX(dlu::Margin);
    group.SetPadding({side, owner_.DluToPixelsY(CaptionUnits), side, owner_.DluToPixelsY(dlu::Margin)});
    return group;
}

}  // namespace vesk
