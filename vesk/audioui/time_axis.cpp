/*
 * Paints a time ruler with labelled ticks, lying or standing, and reports the time under the mouse
 * to its owner. The visible stretch is start_ plus span_, which drawing, scrolling and mouse
 * handling all read. Origin turns a time into a pixel distance, and TimeToPixel subtracts two of
 * these to place a tick. Choosing the menu item hides nothing by itself: the owner is only told of
 * it.
 */
#include "vesk/audioui/time_axis.h"

#include <cmath>
#include <cstdio>

#include "vesk/core/geometry.h"
#include "vesk/window/menu.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr COLORREF Background = RGB(50, 50, 50);
constexpr COLORREF Ink = RGB(255, 255, 255);
/// Pixels of the ruler's longer side below which its labels are small.
constexpr int SmallFontBelow = 1000;
enum : int { TimeCode = 209, EnteredCode = 210, LeftCode = 211, HideCode = 217 };
/// The item of the ruler's menu.
constexpr int HideItem = 4012;

}  // namespace

void TimeAxis::SetVertical(bool vertical) {
    vertical_ = vertical;
    OnSize();
}

void TimeAxis::SetStart(double seconds) {
    if (std::abs(seconds - start_) <= 2.22e-16) return;
    if (Handle() && span_ > 0) {
        // What is drawn moves by the distance between the two origins, against the flow of time.
        const int moved = Origin(seconds) - Origin(start_);
        // The distance comes from the same rounded origins that TimeToPixel subtracts, so the
        // scrolled picture agrees with newly drawn ticks. With a length of 600 and a span of 10,
        // going from 0 to 1 second moves it 60 pixels left, or down when vertical.
        ScrollWindowEx(Handle(), vertical_ ? 0 : -moved, vertical_ ? moved : 0, nullptr, nullptr, nullptr, nullptr,
                       SW_INVALIDATE);
    }
    start_ = seconds;
    if (Handle()) InvalidateAll();
}

void TimeAxis::SetSpan(double seconds) {
    span_ = seconds;
    if (Handle()) InvalidateAll();
}

int TimeAxis::Origin(double seconds) const {
    // The span in whole seconds, at least one, so that a short span does not divide by zero.
    const double divisor = std::max(1.0, std::trunc(span_));
    // A span of 10.7 counts as 10: at a length of 600, 2.5 seconds gives 1500 / 10 = 150.
    return static_cast<int>(std::round(std::trunc(Length() * seconds) / divisor));
}

int TimeAxis::TimeToPixel(double seconds) const {
    const int length = Length();
    int pixel = Origin(seconds) - Origin(start_);
    // A time exactly at the far end would fall one pixel outside, so it is pulled back: 600
    // becomes 599.
    if (!vertical_) return pixel == length ? length - 1 : pixel;
    // Vertical time runs upwards, with the start on the bottom pixel.
    return length - pixel - 1;
}

double TimeAxis::PixelToTime(POINT point) const {
    // At least one, so an empty window does not divide by zero.
    const int length = std::max(1, Length());
    const int position = vertical_ ? length - point.y : point.x;
    return start_ + span_ * position / length;
}

void TimeAxis::OnSize() {
    const int longer = std::max(Width(), Height());
    const float lines = longer < SmallFontBelow ? 0.65F : 1.0F;
    // The font follows the longer side, so it is rebuilt on each size change; it never gets less
    // than 8.
    font_ = CreateGdiFont(fontFace_, std::max(8, LinesToPixels(lines)));
    InvalidateAll();
}

void TimeAxis::Draw(DeviceContext& dc) {
    dc.FillPaintRect(Background);
    if (span_ <= 0) return;
    const UniquePen pen = CreateGdiPen(0, Ink);
    const SelectedObject selectedPen(dc.Dc(), pen.get());
    const SelectedObject selectedFont(dc.Dc(), font_.get());
    SetBkMode(dc.Dc(), TRANSPARENT);
    SetTextColor(dc.Dc(), Ink);
    // A vertical ruler's labels stand on their tick lines, in a box of this height.
    const float labelLines = std::max(Width(), Height()) < SmallFontBelow ? 1.1F : 1.5F;
    const int labelHeight = RoundFloat(labelLines * static_cast<float>(LinesToPixels(1)));
    // Begins at the tick on or before the start, so a label that reaches into view from outside is
    // still drawn: start 7 with ticks of 2 begins at 6.
    for (double t = std::floor(start_ / tick_) * tick_; t < start_ + span_; t += tick_) {
        const int pixel = TimeToPixel(t);
        wchar_t label[32];
        std::swprintf(label, std::size(label), L"%.1f", t);
        if (vertical_) {
            dc.DrawLine(0, pixel, Width(), pixel);
            TextOutW(dc.Dc(), 0, pixel - labelHeight, label, static_cast<int>(wcslen(label)));
        } else {
            dc.DrawLine(pixel, 0, pixel, Height());
            TextOutW(dc.Dc(), pixel + 2, 0, label, static_cast<int>(wcslen(label)));
        }
    }
}

void TimeAxis::OnMouseEnter() {
    if (Window* owner = Owner()) owner->Send(NotificationMessage(EnteredCode));
}

void TimeAxis::OnMouseMove(POINT point) {
    if (span_ <= 0) return;
    double seconds = PixelToTime(point);
    // The owner gets the address of a local variable, so it must copy the value while handling the
    // message.
    if (Window* owner = Owner()) owner->Send(NotificationMessage(TimeCode), &seconds);
}

void TimeAxis::OnMouseLeave() {
    if (Window* owner = Owner()) owner->Send(NotificationMessage(LeftCode));
}

void TimeAxis::OnRButtonDown(POINT) {
    PopupMenu menu;
    menu.AppendItem(HideItem, L"Verbreg tijdas");
    menu.TrackAtCursor(Handle());
}

void TimeAxis::OnCommand(int id, int) {
    if (id != HideItem) return;
    if (Window* owner = Owner()) owner->Send(NotificationMessage(HideCode));
}

}  // namespace vesk
