#include <algorithm>

#include "vesk/window/elements/scroll_view.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using Kind = ElementEvent::Kind;

constexpr int LineStep = 20;
constexpr auto FirstRepeatDelay = 500ms;
constexpr auto RepeatDelay = 40ms;
constexpr float ThumbInset = 2;

constexpr Color TrackColor = Color::FromRgb(0xE1E1E1);
constexpr Color ThumbColor = Color::FromRgb(0xAAAAAA);
constexpr Color HotColor = Color::FromRgb(0x969696);
constexpr Color PressedColor = Color::FromRgb(0x787878);
constexpr Color GlyphColor = Color::FromRgb(0x505050);
constexpr Color PressedGlyphColor = Color::FromRgb(0x303030);
constexpr Color IdleGlyphColor = Color::FromRgb(0xA4A4A4);

}  // namespace

PaintedScrollBar::PaintedScrollBar(ScrollAxis axis, std::function<void(int)> scrollTo)
    : axis_(axis), scrollTo_(std::move(scrollTo)) {
    SetBackgroundColor(TrackColor);
}

void PaintedScrollBar::OnCreated() {
    arrowLength_ = CharWidthsToPixels(ThicknessColumns);
}

void PaintedScrollBar::SetState(float contentLength, int offset) {
    Change(contentLength_, contentLength);
    Change(offset_, offset);
}

PointF PaintedScrollBar::Oriented(float along, float across) const {
    return axis_ == ScrollAxis::Vertical ? PointF{across, along} : PointF{along, across};
}

float PaintedScrollBar::Overflow() const {
    return std::trunc(std::max(contentLength_ - Length(), 0.0f));
}

float PaintedScrollBar::ThumbLength() const {
    const float track = std::max(Length() - 2 * arrowLength_, 0.0f);
    const float proportional = Overflow() > 0 ? track * Length() / contentLength_ : track;
    return axis_ == ScrollAxis::Vertical ? std::max(proportional, std::min(arrowLength_, track)) : proportional;
}

float PaintedScrollBar::Travel() const {
    return std::max(Length() - 2 * arrowLength_ - ThumbLength(), 0.0f);
}

RectF PaintedScrollBar::PartRect(Part part) const {
    if (part == Part::None) return {};
    const float thumb = arrowLength_ + (Overflow() > 0 ? Travel() * -offset_ / Overflow() : 0);
    // The parts follow one another in the order of their enumerators.
    const float edges[] = {0, arrowLength_, thumb, thumb + ThumbLength(), Length() - arrowLength_, Length()};
    const float thickness = axis_ == ScrollAxis::Vertical ? Bounds().Width() : Bounds().Height();
    const PointF start = Oriented(edges[static_cast<int>(part) - 1], 0);
    const PointF end = Oriented(edges[static_cast<int>(part)], thickness);
    return {start.x, start.y, end.x, end.y};
}

PaintedScrollBar::Part PaintedScrollBar::PartAt(PointF point) const {
    for (const Part part : {Part::Thumb, Part::BackArrow, Part::ForwardArrow, Part::PageBack, Part::PageForward}) {
        if (PartRect(part).Contains(point)) return part;
    }
    return Part::None;
}

bool PaintedScrollBar::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::LeftDown:
        case Kind::LeftDoubleClick:
            OnButtonDown(event.point);
            return true;
        case Kind::MouseMove:
            OnMouseMove(event.point);
            return true;
        case Kind::MouseLeave:
            Change(hot_, Part::None);
            if (pressed_ != Part::Thumb) EndPress();
            return true;
        case Kind::LeftUp:
        case Kind::CaptureLost:
            EndPress();
            return true;
        default:
            return false;
    }
}

void PaintedScrollBar::OnButtonDown(PointF point) {
    Change(pressed_, PartAt(point));
    const int page = static_cast<int>(Length());
    if (pressed_ == Part::Thumb) {
        grip_ = Along(point - PartRect(Part::Thumb).TopLeft());
        SetCapture();
    } else if (pressed_ == Part::PageBack || pressed_ == Part::PageForward) {
        scrollTo_(offset_ + (pressed_ == Part::PageBack ? page : -page));
    } else if (pressed_ != Part::None) {
        RepeatArrow(FirstRepeatDelay);
    }
}

void PaintedScrollBar::RepeatArrow(std::chrono::milliseconds delay) {
    repeat_.StartOnce(delay, [this] { RepeatArrow(RepeatDelay); });
    scrollTo_(offset_ + (pressed_ == Part::BackArrow ? LineStep : -LineStep));
}

void PaintedScrollBar::OnMouseMove(PointF point) {
    // A thumb without travel stays where it is.
    if (pressed_ == Part::Thumb && Travel() > 0) {
        const float position = std::clamp((Along(point) - grip_ - arrowLength_) / Travel(), 0.0f, 1.0f);
        scrollTo_(RoundFloat(-Overflow() * position));
    }
    Change(hot_, PartAt(point));
}

void PaintedScrollBar::EndPress() {
    repeat_.Stop();
    Change(pressed_, Part::None);
    ReleaseCapture();
}

Color PaintedScrollBar::PartColor(Part part, const Color& atRest) const {
    if (pressed_ == part) return PressedColor;
    return hot_ == part ? HotColor : atRest;
}

void PaintedScrollBar::PaintArrow(GraphicsContext& context, Part arrow, bool usable) const {
    const RectF rect = PartRect(arrow);
    if (usable) context.FillRectWithBrush(rect, PartColor(arrow, BackgroundColor()));
    const float halfBase = arrowLength_ / 4;
    const float towardsTip = (arrow == Part::BackArrow ? -halfBase : halfBase) / 2;
    const Color usableGlyph = pressed_ == arrow ? PressedGlyphColor : GlyphColor;
    const PointF centre = rect.Centre();
    context.FillTriangle(usable ? usableGlyph : IdleGlyphColor, centre + Oriented(towardsTip, 0),
                         centre + Oriented(-towardsTip, -halfBase), centre + Oriented(-towardsTip, halfBase));
}

void PaintedScrollBar::PaintElement(GraphicsContext& context) {
    const AliasedScope sharp(context);
    context.FillRectWithBrush(LocalBounds(), BackgroundColor());
    PaintArrow(context, Part::BackArrow, offset_ < 0);
    PaintArrow(context, Part::ForwardArrow, offset_ > -Overflow());
    if (Overflow() <= 0) return;
    const PointF inset = Oriented(0, ThumbInset);
    context.FillRectWithBrush(PartRect(Part::Thumb).Inflated(-inset.x, -inset.y), PartColor(Part::Thumb, ThumbColor));
}

}  // namespace vesk
