#include "vesk/window/layout/dialog_button_row.h"

#include <algorithm>

namespace vesk {
namespace {

// Dialog units.
constexpr int CommonButtonWidth = 48;
constexpr int HelpButtonWidth = dlu::ButtonWidth;

}  // namespace

void AddDialogButtonRow(LayoutBox& layout, bool withHelp) {
    const DialogItems& owner = layout.Owner();
    const auto addButton = [&](LayoutBox& row, ItemId id, int leastWidth) {
        const int width = std::max(owner.MeasureButtonWidth(id), owner.DluToPixelsX(leastWidth));
        row.AddFixedControl(id, width, owner.ButtonRowHeight());
    };
    layout.NewRow().AddVerticalSpace(owner.DluToPixelsY(dlu::Margin));
    LayoutBox& row = layout.NewRow().AddBox();
    row.AddStretch();
    addButton(row, IDOK, CommonButtonWidth);
    row.AddHorizontalSpace(owner.DluToPixelsX(dlu::Gap));
    addButton(row, IDCANCEL, CommonButtonWidth);
    if (withHelp) {
        row.AddHorizontalSpace(owner.DluToPixelsX(dlu::Gap));
        addButton(row, IDHELP, HelpButtonWidth);
    }
}

}  // namespace vesk
