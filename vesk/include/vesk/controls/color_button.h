#pragma once

#include <functional>

#include "vesk/window/painted_control.h"

namespace vesk {

/// A button that is a patch of colour. A click, or the space bar, sends its owner its id.
class OwnerDrawnButton : public PaintedControl {
public:
    explicit OwnerDrawnButton(COLORREF colour = 0);

    COLORREF Colour() const { return colour_; }
    void SetColour(COLORREF colour);

protected:
    virtual void OnClick() { NotifyOwner(); }

private:
    void Draw(DeviceContext& context) override;
    void OnLButtonDown(POINT) override { SetCapture(Handle()); }
    void OnLButtonUp(POINT point) override;
    bool OnKeyPress(KeyCode key) override;
    void OnSetFocus() override { InvalidateAll(); }
    void OnKillFocus() override { InvalidateAll(); }

    COLORREF colour_;
};

/// Opens the colour chooser, and sends its owner its id when a colour was chosen.
class ColorButton final : public OwnerDrawnButton {
public:
    using OwnerDrawnButton::OwnerDrawnButton;

private:
    void OnClick() override;
};

}  // namespace vesk
