#pragma once

#include <string_view>

#include "vesk/window/modeless_dialog.h"

namespace vesk {

/// A whole number in an edit box with arrows and a slider. Every change sends the parent a command with the box's id.
class SliderNumberBox final : public ModelessDialog {
public:
    SliderNumberBox(int minimum, int maximum) : minimum_(minimum), maximum_(maximum) {}

    /// Becomes the parent's item with this id, in the place of one that has it already.
    bool CreateInPlaceOf(const DialogItems& parent, ItemId id);

    /// The arrows' number: that of the field while it holds a number within the range, else the last one it held.
    int Value() const;
    void SetValue(int value);
    /// False while the text is not a number within the range.
    bool IsValid() const;

    void LayoutAt(const ItemRect& area) override;

private:
    void OnInit() override;
    void OnTextChanged();
    /// Whether the text may stand while it is being typed: a number within the range, or where the range reaches
    /// below zero also a minus sign alone, or nothing, which count as 0.
    bool MayStand(std::wstring_view text) const;
    void ShowValue(int value);
    void MoveSliderTo(int value);

    int minimum_;
    int maximum_;
    ItemId id_;
    bool writing_ = false;
};

}  // namespace vesk
