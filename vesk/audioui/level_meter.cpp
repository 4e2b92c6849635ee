/*
 * Draws sound levels as horizontal coloured bars, one per channel, with an optional decibel scale
 * above or below them. SetLevels stores new levels and invalidates only the part in which the bars
 * differ. While painting, DrawLevels first has RebuildScale compute the tables of positions and
 * colours when they are out of date or the width has changed, then draws the scale, the background
 * and the bars from them. BarLength and DrawBars depend on these tables, so they may run only
 * after that step.
 */
#include "vesk/audioui/level_meter.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr Color Green{7, 103, 0};
constexpr Color Yellow{234, 255, 0};
constexpr Color Orange{240, 120, 0};
constexpr COLORREF Red = RGB(255, 20, 37);
constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF ScaleColour = RGB(80, 80, 80);

/// The colour `step` of `steps` from one end of a ramp to the other, each component truncated.
COLORREF Blend(Color from, Color to, int step, int steps) {
    const double along = static_cast<double>(step) / steps;
    const auto mix = [along](int a, int b) { return static_cast<int>(a + along * static_cast<double>(b - a)); };
    return RGB(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue));
}

}  // namespace

// Green runs to yellow over the first half below the warning level and to orange over the second;
// the warning pixel itself is black and what follows is red. With the warning at pixel 101, half
// is 50, and pixel 100 is the full orange.
COLORREF LevelMeterBase::ColourAt(int x, int length) {
    const int warning = DbToPixel(WarningDb, length);
    const int half = warning / 2;
    if (x > warning) return Red;
    // Testing half here also keeps Blend from dividing by zero on a very short meter.
    if (x == warning || half == 0) return Black;
    return x <= half ? Blend(Green, Yellow, x, half) : Blend(Yellow, Orange, x - half, half);
}

// The decibels between labels, fewer labels fitting on a shorter bar. With characters of 8 pixels,
// more than 360 pixels gives 3, more than 186 gives 6, and anything shorter 12.
int LevelMeterBase::LabelStep(int length, int characterWidth) {
    if (length > 45 * characterWidth) return 3;
    return length > 23.3 * characterWidth ? 6 : 12;
}

WideString LevelMeterBase::LevelText() const {
    // Only the first two channels count, and the louder of them is shown.
    const auto frontPair = std::span(levels_).first(std::min<size_t>(levels_.size(), 2));
    return Format(L"Huidig niveau: %s", FormatDb(frontPair.empty() ? SilentDb : std::ranges::max(frontPair)));
}

void LevelMeterBase::SetLevels(const LevelSnapshot& levels) {
    if (levels == levels_) return;
    // Between the lowest and the highest bar end, old or new; no bar at all counts as silence.
    const auto lowest = [](const LevelSnapshot& set) { return set.empty() ? SilentDb : std::ranges::min(set); };
    const auto highest = [](const LevelSnapshot& set) { return set.empty() ? SilentDb : std::ranges::max(set); };
    const ItemRect bars = BarArea();
    // Must be computed while levels_ still holds the old values. Left of the lowest end and right
    // of the highest end the bars look the same before and after.
    const int left = DbToPixel(std::min(lowest(levels), lowest(levels_)), bars.width);
    const int right = DbToPixel(std::max(highest(levels), highest(levels_)), bars.width);
    levels_ = levels;
    if (levels_.size() == lastChannelCount_) {
        Invalidate({bars.x + left, bars.y, right - left + 1, bars.height});
    } else {
        // Another number of channels changes the height of every bar, so the whole meter is
        // painted.
        lastChannelCount_ = levels_.size();
        InvalidateAll();
    }
}

// A scale takes half the height. At 40 pixels high with a bottom margin of 2, the bars get 18
// rows, starting at row 20 with the scale above and at row 0 with it below.
ItemRect LevelMeterBase::BarArea() const {
    const int scaleHeight = look_.scale == LevelMeterLook::Scale::None ? 0 : Height() / 2;
    return {look_.margins.left, look_.scale == LevelMeterLook::Scale::Above ? scaleHeight : 0,
            Width() - look_.margins.left - look_.margins.right, Height() - look_.margins.bottom - scaleHeight};
}

void LevelMeterBase::OnAttached() {
    // Empty until the mouse rests over the bars.
    Owner()->AddTooltip(Id(), {});
    scaleFont_ = CreateDialogFontScaled(Parent(), 0.8f);
    OnSize();
}

void LevelMeterBase::OnMouseHover(POINT point) {
    const ItemRect bars = BarArea();
    Owner()->AddTooltip(Id(), point.y >= bars.y && point.y < bars.Bottom() ? LevelText() : WideString());
}

void LevelMeterBase::RebuildScale(int length) {
    labelStep_ = LabelStep(length, DialogUnitWidth());
    labelPositions_.clear();
    for (int level = Range.minimum; level <= Range.maximum; ++level) {
        labelPositions_.push_back(DbToPixel(static_cast<DbValue>(level), length));
    }
    // The maximum is put on the last pixel inside the bars, so its tick stays visible and a full
    // bar, which starts one pixel in, ends at the right edge.
    labelPositions_.back() = length - 1;
    pixelColors_.resize(length);
    for (int x = 0; x < length; ++x) pixelColors_[x] = Color::FromColorRef(ColourAt(x, length)).Rgb();
}

int LevelMeterBase::BarLength(DbValue level) const {
    // The table has one entry per decibel from the range's minimum, so the level is clamped before
    // it serves as an index.
    return labelPositions_[Range.Clamp(level) - Range.minimum];
}

void LevelMeterBase::DrawLevels(DeviceContext& dc) {
    const ItemRect bars = BarArea();
    if (bars.IsEmpty()) return;
    // The flag is exchanged first, so it is cleared whatever the comparison of widths gives.
    if (std::exchange(dirty_, false) || std::ssize(pixelColors_) != bars.width) RebuildScale(bars.width);
    if (look_.scale != LevelMeterLook::Scale::None) DrawScale(dc, bars);
    dc.FillRect(IsEnabled() ? Black : RGB(128, 128, 128), bars.ToRect());
    if (IsEnabled()) DrawBars(dc, bars);
}

void LevelMeterBase::DrawScale(DeviceContext& dc, const ItemRect& bars) const {
    constexpr int TickLength = 2;
    const bool below = look_.scale == LevelMeterLook::Scale::Below;
    const int tickTop = below ? bars.Bottom() : bars.y - TickLength;
    const int labelTop = look_.margins.top + (below ? Height() / 2 : 0);
    const SelectedObject font(dc.Dc(), scaleFont_.get());
    SetTextColor(dc.Dc(), ScaleColour);
    for (int level = Range.maximum; level > Range.minimum; level -= labelStep_) {
        const int x = bars.x + labelPositions_[level - Range.minimum];
        dc.FillRectXYWH(ScaleColour, x, tickTop, 1, TickLength);
        const WideString label = Format(L"%d", level);
        const int width = dc.MeasureTextWidth(label);
        // The label at the maximum ends at its tick, so it does not run past the bars; the others
        // have two thirds of their width to the left of it.
        dc.DrawTextTransparent(label, x - (level == Range.maximum ? width : width * 2 / 3), labelTop);
    }
}

void LevelMeterBase::DrawBars(DeviceContext& dc, const ItemRect& bars) const {
    // One row of pixels, stretched over the bar's height. Source and target have the same length,
    // so each colour keeps its place however long the bar is.
    const BITMAPINFO row = {{sizeof(BITMAPINFOHEADER), bars.width, 1, 1, 32, BI_RGB}};

    int remaining = static_cast<int>(levels_.size());
    const int gap = remaining < 3 ? 1 : 0;
    // Room for the bars without the gaps and a border of one pixel above and below. For two
    // channels in 22 rows this is 22 - 1 - 2 = 19, shared out as 9 and 10.
    int room = bars.height - (remaining - 1) * gap - 2;
    int top = bars.y + 1;
    for (const DbValue level : levels_) {
        const int height = room / remaining--;
        const int length = BarLength(level);
        if (length > 0 && height > 0) {
            StretchDIBits(dc.Dc(), bars.x + 1, top, length, height, 0, 0, length, 1, pixelColors_.data(), &row,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        room -= height;
        top += height + gap;
    }
}

void LevelMeter::OnSize() {
    LevelMeterBase::OnSize();
    constexpr int Corner = 3;
    // The window takes the region over.
    if (Look().skin) SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, Corner, Corner), TRUE);
    InvalidateAll();
}

void LevelMeter::Draw(DeviceContext& dc) {
    // Too narrow or too low for a bar, the meter draws nothing at all, not even its background.
    if (BarArea().IsEmpty()) return;
    // Without a skin the parent shows through around the bars; with one, a gradient and a grey
    // frame lie behind them.
    if (!Look().skin) {
        FillParentBackground(dc);
    } else {
        dc.FillGradient(ClientRect().ToRect(), GradientDirection::Vertical, Look().skin->top, Look().skin->bottom);
        dc.FrameRectWithGdiBrush(SolidBrush(RGB(150, 150, 150)), 0, 0, Width(), Height());
    }
    DrawLevels(dc);
}

}  // namespace vesk
