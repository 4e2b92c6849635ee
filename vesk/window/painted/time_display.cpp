#include "vesk/window/time_display.h"

#include <algorithm>

namespace vesk {

void TimeDisplay::SetTime(const WideString& time, const WideString& total) {
    // Each text is held to what a field of the display takes.
    constexpr size_t LongestText = 259;
    const WideString shown = time.substr(0, LongestText);
    const WideString shownTotal = total.substr(0, LongestText);
    if (shown == time_ && shownTotal == total_) return;
    time_ = shown;
    total_ = shownTotal;
    InvalidateAll();
}

void TimeDisplay::OnSize() {
    InvalidateAll();
    const int radius = style_.cornerRadius;
    if (radius == 0) return;
    // The region leaves out its right and bottom edges, hence the added 1. Once SetWindowRgn
    // succeeds, the system owns the region; after a failure it is still deleted here.
    UniqueRegion shape(CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, radius, radius));
    if (SetWindowRgn(Handle(), shape.get(), TRUE)) std::ignore = shape.release();
}

void TimeDisplay::Draw(DeviceContext& dc) {
    constexpr float FontScale = 1.5f;
    dc.FillGradientBand(0, Width(), Height(), style_.top, style_.bottom);
    if (style_.frame) dc.FrameRectWithGdiBrush(SolidBrush(*style_.frame), 0, 0, Width(), Height());

    const UniqueFont font = CreateDialogFontScaled(Handle(), FontScale, {.bold = true});
    const SelectedObject selected(dc.Dc(), font.get());
    // Measured with one figure throughout, so that the text stands still while the time runs.
    WideString sample = time_;
    // "1:47" is measured as "2:22", the same as "1:48". The total is not counted in the centring
    // and starts where the sample ends.
    std::ranges::replace_if(sample, iswdigit, L'2');
    const SIZE size = MeasureTextExtent(font.get(), sample);
    const int x = (Width() - size.cx) / 2;
    const int y = (Height() - size.cy) / 2;
    SetTextColor(dc.Dc(), style_.text);
    dc.DrawTextTransparent(time_, x, y);
    if (!total_.empty()) dc.DrawTextTransparent(L" / " + total_, x + size.cx, y);
}

}  // namespace vesk
