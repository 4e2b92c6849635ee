#include "vesk/controls/dialog_button.h"

#include "vesk/window/elements/element_container.h"

namespace vesk {
namespace {

constexpr Color DisabledFill = Color::FromRgb(0xCCCCCC);

}  // namespace

DialogButton::DialogButton(WideString label) : PaintedControlBase(std::move(label)) {
    SetTextFormat(
        {.hAlign = TextAlign::Centre, .vAlign = TextAlign::Centre, .wrap = false, .trimming = TextTrimming::Ellipsis});
    SetHoverColor(Color::FromRgb(0xE5F1FB));
}

void DialogButton::SetAccent(const Color& fill, const Color& hover, const Color& pressed) {
    SetFillColor(fill);
    SetBorderColor(fill);
    SetHoverColor(hover);
    pressedFill_ = pressed;
    SetTextColor(colors::White);
}

void DialogButton::PaintElement(GraphicsContext& context) {
    const RectF bounds = LocalBounds();
    {
        const AliasedScope sharp(context);
        const Color fill = !IsEnabled()  ? DisabledFill
                           : IsPressed() ? pressedFill_
                           : IsHovered() ? HoverColor()
                                         : fill_;
        context.FillRectWithBrush(bounds, fill);
        context.DrawRectangle(BorderColor(), {bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
    }
    const float inset = CharWidthsToPixels(1);
    RectF label = bounds;
    if (placement_ == TextAlign::Near) label.left += inset;
    if (placement_ == TextAlign::Far) label.right -= inset;
    PaintText(context, label);
    PaintFocusFrame(context);
}

DialogButton& AddSendButton(ElementContainer& parent, ItemId id) {
    DialogButton& button = parent.Add<DialogButton>(id, L"Verzend");
    button.SetAccent(Color::FromColorRef(0xCB7043), Color::FromColorRef(0xEE8A56), Color::FromColorRef(0xC26334));
    return button;
}

}  // namespace vesk
