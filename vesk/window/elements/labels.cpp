#include "vesk/window/elements/labels.h"

#include <algorithm>

#include "vesk/graphics/picture.h"
#include "vesk/image/image_loading.h"
#include "vesk/window/native_window.h"

namespace vesk {
namespace {

constexpr wchar_t ElementFontFace[] = L"Segoe UI";
constexpr Color DisabledTextColor = Color::FromRgb(0x808080);
constexpr Color ShadowColor = colors::Black.WithAlpha(92);
constexpr float ShadowOffset = 2;

float Aligned(float start, float spare, TextAlign alignment) {
    if (alignment == TextAlign::Near) return start;
    return start + (alignment == TextAlign::Centre ? spare / 2 : spare);
}

}  // namespace

RectF FitCentred(SizeF shape, const RectF& area) {
    const float scale =
        shape.width > 0 && shape.height > 0 ? std::min(area.Width() / shape.width, area.Height() / shape.height) : 0;
    return area.Inflated((shape.width * scale - area.Width()) / 2, (shape.height * scale - area.Height()) / 2);
}

ElementImage ElementImage::FromFile(const WideString& path) {
    return LoadImageFileQuiet(path);
}

SizeF ElementImage::Size() const {
    const SIZE size = image_ ? SIZE{image_->Width(), image_->Height()} : PictureSize(picture_, NativeWindow().GetDpi());
    return {static_cast<float>(size.cx), static_cast<float>(size.cy)};
}

void ElementImage::Draw(GraphicsContext& context, const RectF& rect, float opacity) const {
    if (IsEmpty() || rect.IsEmpty()) return;
    if (!image_) return DrawPicture(context, picture_, rect, PictureLook::Normal, opacity);
    context.DrawRasterImage(*image_, rect.left, rect.top, rect.Width(), rect.Height(), opacity,
                            ImageQuality::HighQualityBicubic);
}

void PaintedRect::PaintElement(GraphicsContext& context) {
    const AliasedScope sharp(context);
    context.FillRectWithBrush(LocalBounds(), BackgroundColor());
}

void PaintedLine::PaintElement(GraphicsContext& context) {
    const float y = std::floor(Bounds().Height() / 2);
    context.DrawLine(color_, startInset_, y, Bounds().Width() - endInset_, y);
}

void PaintedLabel::SetText(const WideString& text) {
    if (text == text_) return;
    Change(text_, text);
    AccessibleNameChanged();
}

void PaintedLabel::OnCreated() {
    font_ = FontSpec(ElementFontFace, CharHeightsToPixels(1), FontSizeUnit::Pixels);
}

float PaintedLabel::MeasureTextWidth() const {
    return std::ceil(MeasureString(text_, font_).width);
}

float PaintedLabel::MeasureTextHeight(float wrapWidth) const {
    return std::ceil(MeasureString(text_, font_, TextSpacing::Typographic, wrapWidth).height);
}

Color PaintedLabel::TextColor() const {
    return IsEnabled() ? textColor_ : DisabledTextColor;
}

void PaintedLabel::PaintText(GraphicsContext& context, const RectF& rect, FontStyle extraStyle) const {
    if (rect.IsEmpty()) return;
    const SavedGraphicsState saved(context);
    if (smooth_) context.SetClearTypeText(false);
    FontSpec font = font_;
    font.Set(extraStyle, true);
    context.SetFont(font);
    context.DrawTextTypographic(rect, format_, text_, TextColor());
}

RectF PaintedLabel::TextExtent(const RectF& rect) const {
    const float width = std::min(MeasureTextWidth(), rect.Width());
    const float height = MeasureTextHeight(format_.wrap ? rect.Width() : UnlimitedWidth);
    return RectF::FromSize(Aligned(rect.left, rect.Width() - width, format_.hAlign),
                           Aligned(rect.top, rect.Height() - height, format_.vAlign), width, height);
}

SizeF CalloutLabel::Padding() {
    return {CharWidthsToPixels(1), CharHeightsToPixels(0.25f)};
}

SizeF CalloutLabel::NeededSize() {
    return {MeasureTextWidth() + 2 * Padding().width + ShadowOffset,
            MeasureTextHeight(UnlimitedWidth) + 2 * Padding().height + ShadowOffset};
}

void CalloutLabel::PaintElement(GraphicsContext& context) {
    const RectF box = {0, 0, Bounds().Width() - ShadowOffset, Bounds().Height() - ShadowOffset};
    context.FillRectWithBrush(box.OffsetCopy(ShadowOffset, ShadowOffset), ShadowColor);
    context.FillRectWithBrush(box, BackgroundColor());
    context.DrawRectInLineColor({0, 0, box.right - 1, box.bottom - 1});
    PaintText(context, box.Inflated(-Padding().width, -Padding().height));
}

}  // namespace vesk
