#include "vesk/window/elements/buttons.h"

#include <algorithm>

#include "vesk/window/elements/element_host.h"

namespace vesk {
namespace {

using Kind = ElementEvent::Kind;

constexpr Color InkColor = Color::FromRgb(0x101010);
constexpr Color DisabledFillColor = Color::FromRgb(0xC8C8C8);
constexpr Color DisabledBorderColor = Color::FromRgb(0xD4D0C8);
constexpr Color DisabledTickColor = Color::FromRgb(0xA0A0A0);
constexpr Color FocusFrameColor = Color::FromRgb(0x808080);
constexpr float LinkImageIndent = 10;

/// The outermost pixels of a rectangle, for a pen to run through.
RectF Outline(const RectF& rect) {
    return {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

}  // namespace

PaintedControlBase::PaintedControlBase(WideString text) : PaintedLabel(std::move(text)) {
    SetTextFormat({.vAlign = TextAlign::Centre, .wrap = false, .trimming = TextTrimming::Ellipsis});
    SetTextColor(InkColor);
}

HCURSOR PaintedControlBase::Cursor() const {
    return LoadCursorW(nullptr, handCursor_ && IsEnabled() ? IDC_HAND : IDC_ARROW);
}

Color PaintedControlBase::BorderColor() const {
    return IsEnabled() ? border_ : DisabledBorderColor;
}

bool PaintedControlBase::IsNear(PointF point) {
    return LocalBounds().Inflated(CharWidthsToPixels(1)).Contains(point);
}

bool PaintedControlBase::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::LeftDown:
        case Kind::LeftDoubleClick:
            Change(pressed_, IsEnabled() && SetCapture());
            return true;
        case Kind::MouseMove:
            Change(pressed_, HasCapture() && IsNear(event.point));
            return true;
        case Kind::LeftUp: {
            const bool clicked = pressed_ && IsEnabled();
            Change(pressed_, false);
            ReleaseCapture();
            if (clicked) {
                SetFocus();
                OnClicked();
            }
            return true;
        }
        case Kind::KeyPress:
            if (!IsEnabled() || !IsVisible() || (event.key != VK_RETURN && event.key != VK_SPACE)) return false;
            OnClicked();
            return true;
        case Kind::CaptureLost:
            Change(pressed_, false);
            return true;
        case Kind::MouseEnter:
        case Kind::MouseLeave:
        case Kind::FocusGained:
        case Kind::FocusLost:
            Invalidate();
            return true;
        default:
            return false;
    }
}

void PaintedControlBase::PaintFocusFrame(GraphicsContext& context) {
    constexpr float Inset = 2;
    if (!HasFocus() || !Host()->ShowsFocusCues()) return;
    StrokeStyle dotted;
    dotted.dashStyle = DashStyle::Dot;
    context.DrawRectangle(FocusFrameColor, Outline(LocalBounds().Inflated(-Inset)), 1, &dotted);
}

PaintedLink::PaintedLink(WideString text) : PaintedControlBase(std::move(text)) {
    SetTextFormat({});
    SetTextColor(colors::Black);
    SetHoverColor({50, 150, 255});
    SetHandCursor(true);
}

void PaintedLink::SetSingleLine() {
    TextFormat format = GetTextFormat();
    format.wrap = false;
    format.trimming = TextTrimming::Ellipsis;
    SetTextFormat(format);
}

Color PaintedLink::TextColor() const {
    if (!IsEnabled()) return Color::FromColorRef(GetSysColor(COLOR_GRAYTEXT));
    return overText_ ? HoverColor() : PaintedControlBase::TextColor();
}

void PaintedLink::PaintElement(GraphicsContext& context) {
    PaintText(context, TextArea(), IsEnabled() ? FontStyle::Underline : FontStyle::Regular);
}

bool PaintedLink::HandleEvent(const ElementEvent& event) {
    if (event.kind == Kind::MouseMove) Change(overText_, TextExtent(TextArea()).Contains(event.point));
    if (event.kind == Kind::MouseLeave) Change(overText_, false);
    return PaintedControlBase::HandleEvent(event);
}

RectF PaintedImageLink::TextArea() {
    return {LinkImageIndent + image_.Size().width + CharWidthsToPixels(3), CharHeightsToPixels(0.5f), Bounds().Width(),
            Bounds().Height()};
}

void PaintedImageLink::PaintElement(GraphicsContext& context) {
    const SizeF size = image_.Size();
    const float top = std::max(std::floor(TextExtent(TextArea()).Centre().y - size.height / 2), 0.0f);
    image_.Draw(context, RectF::FromSize(LinkImageIndent, top, size.width, size.height));
    PaintedLink::PaintElement(context);
}

PaintedCheckBox::PaintedCheckBox(WideString text, bool checked)
    : PaintedControlBase(std::move(text)), checked_(checked) {
    SetHoverColor(Color::FromRgb(0xF0F5FF));
}

void PaintedCheckBox::OnClicked() {
    SetChecked(!checked_);
    Notify();
}

void PaintedCheckBox::PaintElement(GraphicsContext& context) {
    constexpr float BoxLines = 1.125f;
    constexpr float TextIndent = 1.5f;
    constexpr PointF Tick[] = {{0.2f, 0.5f}, {0.4f, 0.75f}, {0.75f, 0.25f}};
    constexpr float TickWidth = 2;

    const float side = CharHeightsToPixels(BoxLines);
    const RectF box = RectF::FromSize(0, std::floor((Bounds().Height() - side) / 2), side, side);
    const Color enabledFill = IsHovered() ? HoverColor() : BackgroundColor();
    context.FillRectWithBrush(box, IsEnabled() ? enabledFill : DisabledFillColor);
    context.DrawRectangle(BorderColor(), Outline(box));
    for (size_t stroke = 0; checked_ && stroke + 1 < std::size(Tick); ++stroke) {
        const PointF from = box.TopLeft() + Tick[stroke] * side;
        const PointF to = box.TopLeft() + Tick[stroke + 1] * side;
        context.DrawLine(IsEnabled() ? TextColor() : DisabledTickColor, from.x, from.y, to.x, to.y, TickWidth);
    }
    PaintText(context, {side * TextIndent, 0, Bounds().Width(), Bounds().Height()});
}

PaintedToggleButton::PaintedToggleButton(ElementImage image, WideString text)
    : PaintedControlBase(std::move(text)), image_(std::move(image)) {
    SetHoverColor(Color::FromRgb(0xE1EFFB));
    SetBorderColor(Color::FromRgb(0xE1E1E1));
}

void PaintedToggleButton::SetImages(ElementImage normal, ElementImage hover) {
    image_ = std::move(normal);
    hoverImage_ = std::move(hover);
    Invalidate();
}

const ElementImage& PaintedToggleButton::CurrentImage() const {
    return IsHovered() && !hoverImage_.IsEmpty() ? hoverImage_ : image_;
}

float PaintedToggleButton::AlignedLeft(float width) {
    const float margin = CharWidthsToPixels(1);
    const float spare = Bounds().Width() - width;
    if (imagePosition_ == TextAlign::Centre) return spare / 2;
    return imagePosition_ == TextAlign::Near ? margin : spare - margin;
}

RectF PaintedToggleButton::ImageRect() {
    const float shrink = (sizeFactor_ - 1) / 2;
    RectF rect = FitCentred(CurrentImage().Size(),
                            LocalBounds().Inflated(Bounds().Width() * shrink, Bounds().Height() * shrink));
    rect.MoveTo(AlignedLeft(rect.Width()), rect.top);
    return rect;
}

Color PaintedToggleButton::FillColor() const {
    if (!IsEnabled()) return DisabledFillColor;
    if (checked_ || IsPressed()) return checkedColor_;
    return IsHovered() ? HoverColor() : BackgroundColor();
}

void PaintedToggleButton::PaintImage(GraphicsContext& context, const RectF& rect) const {
    constexpr float DisabledOpacity = 0.5f;
    CurrentImage().Draw(context, rect, IsEnabled() ? 1 : DisabledOpacity);
}

void PaintedToggleButton::PaintElement(GraphicsContext& context) {
    context.FillRectWithBrush(LocalBounds(), FillColor());
    context.DrawRectangle(BorderColor(), Outline(LocalBounds()));
    PaintFace(context);
    PaintFocusFrame(context);
}

PaintedImageTextButton::PaintedImageTextButton(ElementImage image, WideString text)
    : PaintedToggleButton(std::move(image), std::move(text)) {
    SetImagePosition(TextAlign::Near);
    SetHandCursor(true);
}

void PaintedImageTextButton::PaintFace(GraphicsContext& context) {
    RectF image = ImageRect();
    const float gap = image.IsEmpty() ? 0 : CharWidthsToPixels(1);
    image.MoveTo(std::max(AlignedLeft(image.Width() + gap + MeasureTextWidth()), 0.0f), image.top);
    PaintImage(context, image);
    PaintText(context, {image.right + gap, 0, Bounds().Width(), Bounds().Height()});
}

void PaintedPicture::SetImage(ElementImage image) {
    image_ = std::move(image);
    Invalidate();
}

void PaintedPicture::PaintElement(GraphicsContext& context) {
    image_.Draw(context, FitCentred(image_.Size(), LocalBounds()), opacity_);
}

}  // namespace vesk
