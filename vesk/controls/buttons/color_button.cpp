#include "vesk/controls/color_button.h"

#include "../control_drawing.h"

namespace vesk {

OwnerDrawnButton::OwnerDrawnButton(COLORREF colour) : colour_(colour) {
    SetControlCursor(LoadCursorW(nullptr, IDC_HAND));
}

void OwnerDrawnButton::SetColour(COLORREF colour) {
    colour_ = colour;
    InvalidateAll();
}

void OwnerDrawnButton::Draw(DeviceContext& context) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const RECT all = ClientRect().ToRect();
    context.FillRect(face, all);
    context.FillRect(IsEnabled() ? colour_ : face, Inset(all, 2, 2));
    if (HasFocus()) DrawFocusRect(context.Dc(), &all);
}

void OwnerDrawnButton::OnLButtonUp(POINT point) {
    if (GetCapture() != Handle()) return;
    ReleaseCapture();
    if (ClientRect().Contains(point)) OnClick();
}

bool OwnerDrawnButton::OnKeyPress(KeyCode key) {
    if (key != VK_SPACE) return false;
    OnClick();
    return true;
}

void ColorButton::OnClick() {
    COLORREF colour = Colour();
    if (!ChooseColour(colour, Root())) return;
    SetColour(colour);
    NotifyOwner();
}

}  // namespace vesk
