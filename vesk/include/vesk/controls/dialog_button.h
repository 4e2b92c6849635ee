#pragma once

#include "vesk/window/elements/buttons.h"

namespace vesk {

/// A painted push button of a dialog's button row. Tab and the arrow keys stop at it.
class DialogButton : public PaintedControlBase {
public:
    explicit DialogButton(WideString label = {});

    /// The look of the button that sends: its fill, its fill under the mouse and pressed, and white text.
    void SetAccent(const Color& fill, const Color& hover, const Color& pressed);
    void SetFillColor(const Color& color) { Change(fill_, color); }
    /// Near keeps one character free on the left, Far on the right.
    void SetLabelPlacement(TextAlign placement) { Change(placement_, placement); }
    /// The label's width, which the layout takes as the least width of the button.
    float PreferredWidth() const { return MeasureTextWidth(); }

    void PaintElement(GraphicsContext& context) override;
    bool IsFocusTarget() const override { return IsEnabled() && IsVisible(); }
    bool TakesArrowFocus() const override { return true; }
    bool DrawsFocusCues() const override { return true; }

private:
    Color fill_ = Color::FromRgb(0xE1E1E1);
    Color pressedFill_ = Color::FromRgb(0xCCE4F7);
    TextAlign placement_ = TextAlign::Centre;
};

/// The button "Verzend", in the accent colours.
DialogButton& AddSendButton(ElementContainer& parent, ItemId id);

}  // namespace vesk
