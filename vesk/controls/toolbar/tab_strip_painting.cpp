#include "../control_drawing.h"
#include "vesk/controls/tab_strip.h"

namespace vesk {
namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Outline = RGB(128, 128, 128);
constexpr COLORREF PaleBlue = RGB(227, 238, 251);
constexpr COLORREF CurrentGreen = RGB(38, 122, 42);
constexpr COLORREF HotBlue = RGB(163, 201, 248);
constexpr COLORREF ThemedHighlight[] = {RGB(230, 140, 44), RGB(254, 199, 60)};

struct TabColours {
    COLORREF top;
    COLORREF bottom;
    COLORREF title;
};

TabColours ColoursOfTab(bool themed, bool enabled, bool current, bool pressed, bool hot) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (themed) return {face, face, enabled ? Black : Outline};
    if (!enabled) {
        const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
        return current ? TabColours{PaleBlue, RGB(210, 210, 210), White} : TabColours{grey, grey, Outline};
    }
    if (pressed) return {PaleBlue, RGB(210, 231, 255), Black};
    if (current) return {CurrentGreen, CurrentGreen, White};
    return {face, hot ? HotBlue : face, Black};
}

}  // namespace

void TabStrip::Draw(DeviceContext& context) {
    context.FillPaintRect(GetSysColor(COLOR_BTNFACE));
    for (const StripTab& tab : tabs_) {
        if (tab.key != current_) DrawTab(context, tab);
    }
    const int baseline = Baseline();
    context.FillRectXYWH(GetSysColor(COLOR_BTNFACE), 0, baseline, Width(), Height() - baseline);
    if (const StripTab* tab = Find(current_)) DrawTab(context, *tab);
    DrawArrow(context, Part::LeftArrow);
    DrawArrow(context, Part::RightArrow);
}

void TabStrip::DrawTab(DeviceContext& context, const StripTab& tab) const {
    constexpr int ThemedCornerCut = 2;
    RECT rect = TabRect(tab).ToRect();
    ++rect.right;  // Neighbours share a side.
    if (!RectVisible(context.Dc(), &rect)) return;
    const bool current = tab.key == current_;
    const TabColours colours = ColoursOfTab(themed_, IsEnabled(), current, pressed_ == Target{Part::Tab, tab.key},
                                            hot_.IsOnTab() && hot_.key == tab.key);
    context.FillGradient(rect, GradientDirection::Vertical, colours.top, colours.bottom);
    DrawCutFrame(context, rect, themed_ ? ThemedCornerCut : 0, Outline, true);
    for (int row = 0; themed_ && current && row < std::ssize(ThemedHighlight); ++row) {
        const int inset = ThemedCornerCut - row;
        context.FillRectXYWH(ThemedHighlight[row], rect.left + inset, rect.top + row, WidthOf(rect) - 2 * inset, 1);
    }

    if (const ItemRect badge = BadgeRect(tab); !badge.IsEmpty()) {
        const SelectedObject font(context.Dc(), badgeFont_.get());
        DrawLabel(context.Dc(), tab.badge, badge.ToRect(), LeftAlignedLine, colours.title);
    }
    const RECT text = TitleRect(tab).ToRect();
    const SelectedObject font(context.Dc(), titleFont_.get());
    DrawLabel(context.Dc(), tab.title, text, LeftAlignedLine | DT_END_ELLIPSIS, colours.title);
    if (options_.closeBoxes) DrawCloseBox(context, tab);
}

void TabStrip::DrawCloseBox(DeviceContext& context, const StripTab& tab) const {
    constexpr float PenWidth = 2;
    const Target box{Part::CloseBox, tab.key};
    Color colour = IsEnabled() ? Color{150, 150, 150} : Color{190, 190, 190};
    if (hot_ == box) colour = {240, 50, 50};
    if (pressed_ == box) colour = {255, 128, 0};
    const ItemRect rect = CloseBoxRect(tab);
    GraphicsContext smooth(context.Dc(), context.PaintRect());
    smooth.DrawLine(colour, rect.x, rect.y, rect.Right(), rect.Bottom(), PenWidth);
    smooth.DrawLine(colour, rect.x, rect.Bottom(), rect.Right(), rect.y, PenWidth);
}

void TabStrip::DrawArrow(DeviceContext& context, Part arrow) const {
    if (!Overflows()) return;
    const ItemRect rect = ArrowRect(arrow);
    context.FillRect(hot_.part == arrow ? HotBlue : GetSysColor(COLOR_BTNFACE), rect.ToRect());
    const POINT centre = rect.Centre();
    const int size = Share(0.2f);
    const int reach = (arrow == Part::LeftArrow ? -size : size) / 2;
    const COLORREF glyph = !CanScroll(arrow) || pressed_.part == arrow ? Outline : Black;
    context.FillTriangle(SolidBrush(glyph), {centre.x - reach, centre.y - size}, {centre.x - reach, centre.y + size},
                         {centre.x + reach, centre.y});
}

}  // namespace vesk
