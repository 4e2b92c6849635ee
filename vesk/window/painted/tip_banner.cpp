/*
 * Shows a strip with a message, buttons and a close cross, and sends the owner a command when one
 * of them is clicked. The show calls and Hide switch shown_ and ask the owner for a new layout, in
 * which Layout takes the strip off the top of the area. Arrange places the parts, and drawing and
 * mouse handling share its numbering: the buttons in order, then the cross. hot_ and pressed_ hold
 * such numbers.
 */
#include "vesk/window/tip_banner.h"

#include <algorithm>

#include "vesk/core/system_info.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr COLORREF Yellow = RGB(255, 245, 131);
constexpr COLORREF DeepYellow = RGB(250, 235, 62);
constexpr COLORREF EdgeColor = RGB(145, 145, 145);
constexpr COLORREF ButtonFill = RGB(245, 245, 245);
constexpr COLORREF PrimaryColor = RGB(155, 138, 50);
constexpr COLORREF HotColor = RGB(155, 0, 0);
constexpr COLORREF SecondaryColor = RGB(185, 173, 111);
constexpr COLORREF TextColor = RGB(0, 0, 0);

// Dialog units.
constexpr int BannerHeight = 19;
constexpr int LeastButtonWidth = 60;
constexpr int ButtonPadding = 8;
constexpr int CrossSize = 6;
/// The cross is this many of its units wide.
constexpr int CrossStrokes = 8;

}  // namespace

void TipBanner::Create(Window& owner) {
    PaintedControl::Create(owner, ControlId, WS_CLIPSIBLINGS);
    shown_ = false;
}

void TipBanner::ShowTipBanner(const WideString& message, std::vector<TipButton> buttons, CommandId closeCommand) {
    ShowTitledTipBanner({}, message, std::move(buttons), closeCommand);
}

void TipBanner::ShowTitledTipBanner(const WideString& title, const WideString& message, std::vector<TipButton> buttons,
                                    CommandId closeCommand) {
    if (!Exists()) return;
    title_ = title.substr(0, MaxShortTextLength);
    message_ = message.substr(0, MaxShortTextLength);
    closeCommand_ = closeCommand;
    buttons_ = std::move(buttons);
    // Done before anything is numbered, so that positions in buttons_ match the regions.
    std::erase_if(buttons_, [](const TipButton& button) { return button.text.empty(); });
    for (TipButton& button : buttons_) button.text.resize(std::min(button.text.size(), MaxShortTextLength));
    // The old numbers refer to the former buttons.
    hot_ = pressed_ = std::nullopt;
    SetText(message_);
    // The title appears in the tooltip, not in the strip; without one the message stands in, which
    // helps when it is cut short.
    Owner()->AddTooltip(ControlId, title_.empty() ? message_ : title_);
    InvalidateAll();
    // A strip already in place needs its new content painted, but no new layout.
    if (std::exchange(shown_, true)) return;
    Enable(true);
    Show(true);
    Owner()->UpdateLayout();
}

void TipBanner::Hide() {
    // The flag changes before UpdateLayout because Layout reads it.
    if (!std::exchange(shown_, false) || !Exists()) return;
    Enable(false);
    Show(false);
    Owner()->UpdateLayout();
}

ItemRect TipBanner::Layout(const ItemRect& area) const {
    if (!shown_) return area;
    const int height = DluToPixelsY(BannerHeight);
    Move({area.x, area.y, area.width, height});
    // With a strip of 31 pixels, an area at y = 0 and 300 high comes back at y = 31 and 269 high.
    return {area.x, area.y + height, area.width, area.height - height};
}

/// The message and the buttons form one group, centred in the room left of the close cross.
TipBanner::Arrangement TipBanner::Arrange() const {
    const int margin = DluToPixelsX(dlu::Margin);
    const int gap = DluToPixelsX(dlu::Gap);
    const int crossUnit = CrossUnit();
    const int crossRight = Width() - margin;
    // The clickable area is wider than the cross by a margin on both sides and reaches the right
    // edge of the strip.
    const ItemRect close = ItemRect::From(
        {crossRight - margin - CrossStrokes * crossUnit, 0, crossRight + margin, DluToPixelsY(BannerHeight)});

    Arrangement result;
    // Button positions count from the right edge of the message until that is known. With margin
    // 10, gap 5 and widths 90 and 100, the buttons start at 15 and 110, and the group takes 210 +
    // 10 = 220.
    int buttonsWidth = buttons_.empty() ? 0 : margin;
    for (const TipButton& button : buttons_) {
        const int width =
            std::max(DluToPixelsX(LeastButtonWidth), MeasureText(button.text) + 2 * DluToPixelsX(ButtonPadding));
        result.regions.push_back(
            {buttonsWidth + gap, (Height() + 1 - ButtonRowHeight()) / 2, width, ButtonRowHeight()});
        buttonsWidth += gap + width;
    }
    const int group = buttonsWidth + margin;

    const int room = std::max(close.x - margin - group, 0);
    const int lineWidth = MeasureText(message_);
    // If the cross area starts at 600 in that example, the room is 600 - 10 - 220 = 370. A line of
    // 300 fits and starts at (600 - 300 - 220) / 2 = 40; one of 500 wraps at 370.
    result.wrapped = lineWidth > room;
    const int width = std::min(lineWidth, room);
    const int height = std::min(MeasureTextHeight(message_, result.wrapped ? width : lineWidth + 1), Height() - 1);
    // The top pixel row belongs to the edge line, so the text is centred in the rest.
    result.message = {(close.x - width - group) / 2, (Height() - 1 - height) / 2 + 1, width, height};
    for (ItemRect& button : result.regions) button.x += result.message.Right();
    result.regions.push_back(close);
    return result;
}

int TipBanner::CrossUnit() const {
    // Rounded down to whole pixels: a size of 9 pixels gives a unit of 1, one of 12 gives 2.
    return DluToPixelsX(CrossSize) / CrossSize;
}

void TipBanner::Draw(DeviceContext& dc) {
    dc.FillGradientBand(0, Width(), Height(), Yellow, IsWindows8OrLater() ? Yellow : DeepYellow);
    dc.FillRectXYWH(EdgeColor, 0, 0, Width(), 1);

    const auto [message, wrapped, regions] = Arrange();
    SetTextColor(dc.Dc(), TextColor);
    if (wrapped) {
        dc.DrawWrappedText(message_, message.x, message.y, message.width, message.height);
    } else {
        dc.DrawTextEllipsis(message_, message.x, message.y, message.width, message.height);
    }
    for (size_t index = 0; index < regions.size(); ++index) {
        const bool hot = hot_ == index;
        // A pressed part looks pressed while the mouse is over it, and lifts when the mouse moves
        // off.
        const bool pressed = hot && pressed_ == index;
        if (index < buttons_.size()) {
            DrawButton(dc, buttons_[index], pressed ? regions[index].Moved(1, 1) : regions[index], hot);
        } else {
            DrawCloseCross(dc, hot, pressed);
        }
    }
}

void TipBanner::DrawButton(DeviceContext& dc, const TipButton& button, const ItemRect& rect, bool hot) const {
    const COLORREF primaryFrame = hot ? HotColor : PrimaryColor;
    dc.FillRect(button.primary ? primaryFrame : SecondaryColor, rect.ToRect());
    dc.FillRect(ButtonFill, rect.Inset(1, 1).ToRect());
    // A secondary button has the lighter frame; its text is as dark as any, or it would read as unavailable.
    SetTextColor(dc.Dc(), TextColor);
    dc.DrawLineOfTextCentred(button.text, rect.x, rect.y, rect.width, rect.height);
}

void TipBanner::DrawCloseCross(DeviceContext& dc, bool hot, bool pressed) const {
    // Three strokes side by side for each arm, in steps of u; each runs from its first point up to its second.
    struct Stroke {
        POINT from;
        POINT to;
    };
    // The end point of a stroke is not drawn. At a unit of 1, the falling arm's first stroke
    // covers rows -4 to 3 and the rising one 3 to -4, so both fill the same square.
    constexpr Stroke Strokes[] = {{{-8, -4}, {0, 4}}, {{-7, -4}, {0, 3}},  {{-8, -3}, {-1, 4}},
                                  {{-8, 3}, {0, -5}}, {{-8, 2}, {-1, -5}}, {{-7, 3}, {0, -4}}};
    const int shift = pressed ? 1 : 0;
    const int u = CrossUnit();
    const int x = Width() - DluToPixelsX(dlu::Margin) + shift;
    const int centre = (DluToPixelsY(BannerHeight) - 1) / 2 + shift + 1;
    const UniquePen pen = CreateGdiPen(1, hot ? HotColor : PrimaryColor);
    const SelectedObject selected(dc.Dc(), pen.get());
    for (const Stroke& stroke : Strokes) {
        dc.DrawLine(x + stroke.from.x * u, centre + stroke.from.y * u, x + stroke.to.x * u, centre + stroke.to.y * u);
    }
}

std::optional<size_t> TipBanner::RegionAt(POINT point) const {
    const std::vector<ItemRect> regions = Regions();
    const auto found = std::ranges::find_if(regions, [&](const ItemRect& region) { return region.Contains(point); });
    if (found == regions.end()) return std::nullopt;
    return found - regions.begin();
}

void TipBanner::SetHighlight(std::optional<size_t> hot, std::optional<size_t> pressed) {
    if (hot != hot_ || pressed != pressed_) InvalidateAll();
    hot_ = hot;
    pressed_ = pressed;
}

void TipBanner::OnMouseMove(POINT point) {
    // pressed_ is kept, so moving off a part and back within the strip still allows the click.
    SetHighlight(RegionAt(point), pressed_);
}

void TipBanner::OnMouseLeave() {
    // Leaving the strip gives up a press in progress.
    SetHighlight({}, {});
}

void TipBanner::OnLButtonDown(POINT point) {
    const std::optional<size_t> region = RegionAt(point);
    SetHighlight(region, region);
}

void TipBanner::OnLButtonUp(POINT point) {
    // Copied because the next line clears it. A click counts if the button goes down and up on the
    // same part.
    const std::optional<size_t> pressed = pressed_;
    SetHighlight({}, {});
    if (!pressed || pressed != RegionAt(point)) return;
    // The command is taken out before Hide and SendCommand, since its handler may show the strip
    // again with other buttons.
    const CommandId command = *pressed < buttons_.size() ? buttons_[*pressed].command : closeCommand_;
    Hide();
    // A command of 0 just closes the strip.
    if (command > 0) Owner()->SendCommand(command);
}

}  // namespace vesk
