#include "../control_drawing.h"
#include "pictures/controls.h"
#include "vesk/controls/collapsible_panel.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr COLORREF BarColour = RGB(92, 101, 114);
constexpr COLORREF HighlightedBarColour = RGB(33, 115, 70);

struct IconSet {
    Picture normal;
    Picture hot;
    Picture disabled = Picture::None;
};

constexpr IconSet ExpandIcons{picture::PaneExpand, picture::PaneExpandHot};
constexpr IconSet CollapseIcons{picture::PaneCollapse, picture::PaneCollapseHot};
constexpr IconSet UpIcons{picture::PaneUp, picture::PaneUpHot, picture::PaneUpDisabled};
constexpr IconSet DownIcons{picture::PaneDown, picture::PaneDownHot, picture::PaneDownDisabled};

}  // namespace

// The arrow stands 2 horizontal units in, the first button ends 2 units before the right edge and the second stands
// 1 unit left of it. The arrow's zone reaches from its inset to the second button; a button's zone is its icon. A
// disabled button still has its zone, so it shows the hand and its tip, but a click on it does nothing.
ItemRect PaneTitleBar::ZoneRect(Zone zone) const {
    const int size = IconWidth();
    const int firstButton = Width() - DluToPixelsX(2) - size;
    const int secondButton = firstButton - DluToPixelsX(1) - size;
    const int arrowEnd = look.hasButtons ? secondButton : Width();
    switch (zone) {
        case Zone::Toggle:
            return look.collapsible ? ItemRect{ArrowInset(), 0, arrowEnd - ArrowInset(), Height()} : ItemRect{};
        case Zone::MoveUp:
            return look.hasButtons ? ItemRect{firstButton, 0, size, Height()} : ItemRect{};
        case Zone::MoveDown:
            return look.hasButtons ? ItemRect{secondButton, 0, size, Height()} : ItemRect{};
        default:
            return {};
    }
}

/// The dialog font in bold, smoothed as the system smooths its own captions.
void PaneTitleBar::OnAttached() {
    LOGFONTW font{};
    const UniqueFont bold = CreateDialogFontOffset(Parent(), 0, true);
    if (!GetObjectW(bold.get(), sizeof font, &font)) return;
    font.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    font_.reset(CreateFontIndirectW(&font));
}

bool PaneTitleBar::IsUsable(Zone zone) const {
    return zone == Zone::Toggle || (zone == Zone::MoveUp ? look.canMoveUp : look.canMoveDown);
}

PaneTitleBar::Zone PaneTitleBar::ZoneAt(POINT point) const {
    for (const Zone zone : {Zone::Toggle, Zone::MoveUp, Zone::MoveDown}) {
        if (ZoneRect(zone).Contains(point)) return zone;
    }
    return Zone::None;
}

void PaneTitleBar::SetHot(Zone zone) {
    if (std::exchange(hot_, zone) == zone) return;
    const WideString tooltips[] = {{}, look.toggleTooltip, look.moveUpTooltip, look.moveDownTooltip};
    Owner()->AddTooltip(Id(), tooltips[static_cast<size_t>(zone)]);
    SetControlCursor(LoadCursorW(nullptr, zone == Zone::None ? IDC_ARROW : IDC_HAND));
    InvalidateAll();
}

void PaneTitleBar::OnLButtonUp(POINT point) {
    if (GetCapture() != Handle()) return;
    ReleaseCapture();
    if (const Zone zone = ZoneAt(point); zone != Zone::None && IsUsable(zone) && onClick) onClick(zone);
}

void PaneTitleBar::Draw(DeviceContext& context) {
    const COLORREF colour = look.highlighted ? HighlightedBarColour : BarColour;
    RECT rect = ClientRect().ToRect();
    context.FillGradient(rect, GradientDirection::Vertical, IsWindows8OrLater() ? colour : ScaleColour(colour, 1.35f),
                         colour);
    context.FillRectXYWH(ScaleColour(colour, 0.8f), 0, rect.bottom - 1, rect.right, 1);
    const auto drawIcon = [&](Zone zone, const IconSet& icons) {
        const ItemRect zoneRect = ZoneRect(zone);
        if (zoneRect.IsEmpty()) return;
        const ItemRect cell{zone == Zone::Toggle ? ArrowInset() : zoneRect.x, 0, IconWidth(), Height()};
        const Picture icon = !IsUsable(zone) ? icons.disabled : hot_ == zone ? icons.hot : icons.normal;
        DrawPictureIn(context.Dc(), icon, CentredIn(cell.ToRect(), IconWidth(), IconHeight()));
    };
    drawIcon(Zone::Toggle, look.collapsed ? ExpandIcons : CollapseIcons);
    drawIcon(Zone::MoveUp, UpIcons);
    drawIcon(Zone::MoveDown, DownIcons);

    rect.left = look.collapsible ? IconWidth() + 2 * ArrowInset() : ArrowInset();
    rect.right = look.hasButtons ? ZoneRect(Zone::MoveDown).x : rect.right;
    const SelectedObject font(context.Dc(), font_.get());
    DrawLabel(context.Dc(), look.title, rect, LeftAlignedLine | DT_END_ELLIPSIS, RGB(255, 255, 255));
}

}  // namespace vesk
