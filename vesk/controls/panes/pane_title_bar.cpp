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

ItemRect PaneTitleBar::ZoneRect(Zone zone) const {
    const int cell = look.hasButtons ? IconCellWidth() : 0;
    if (zone == Zone::Toggle) return {0, 0, look.collapsible ? Width() - 2 * cell : 0, Height()};
    return zone == Zone::None ? ItemRect{}
                              : ItemRect{Width() - (zone == Zone::MoveUp ? cell : 2 * cell), 0, cell, Height()};
}

bool PaneTitleBar::IsUsable(Zone zone) const {
    return zone == Zone::Toggle || (zone == Zone::MoveUp ? look.canMoveUp : look.canMoveDown);
}

PaneTitleBar::Zone PaneTitleBar::ZoneAt(POINT point) const {
    for (const Zone zone : {Zone::Toggle, Zone::MoveUp, Zone::MoveDown}) {
        if (IsUsable(zone) && ZoneRect(zone).Contains(point)) return zone;
    }
    return Zone::None;
}

void PaneTitleBar::SetHot(Zone zone) {
    if (std::exchange(hot_, zone) == zone) return;
    const WideString tooltips[] = {{}, look.toggleTooltip, L"Omhoog", L"Omlaag"};
    Owner()->AddTooltip(Id(), tooltips[static_cast<size_t>(zone)]);
    SetControlCursor(LoadCursorW(nullptr, zone == Zone::None ? IDC_ARROW : IDC_HAND));
    InvalidateAll();
}

void PaneTitleBar::OnLButtonUp(POINT point) {
    if (GetCapture() != Handle()) return;
    ReleaseCapture();
    if (const Zone zone = ZoneAt(point); zone != Zone::None && onClick) onClick(zone);
}

void PaneTitleBar::Draw(DeviceContext& context) {
    const COLORREF colour = look.highlighted ? HighlightedBarColour : BarColour;
    RECT rect = ClientRect().ToRect();
    context.FillGradient(rect, GradientDirection::Vertical, IsWindows8OrLater() ? colour : ScaleColour(colour, 1.35f),
                         colour);
    context.FillRectXYWH(ScaleColour(colour, 0.8f), 0, rect.bottom - 1, rect.right, 1);
    const auto drawIcon = [&](Zone zone, const IconSet& icons) {
        ItemRect cell = ZoneRect(zone);
        if (cell.IsEmpty()) return;
        cell.width = IconCellWidth();
        const Picture icon = !IsUsable(zone) ? icons.disabled : hot_ == zone ? icons.hot : icons.normal;
        DrawPictureIn(context.Dc(), icon, CentredIn(cell.ToRect(), IconSize(), IconSize()));
    };
    drawIcon(Zone::Toggle, look.collapsed ? ExpandIcons : CollapseIcons);
    drawIcon(Zone::MoveUp, UpIcons);
    drawIcon(Zone::MoveDown, DownIcons);

    rect.left = look.collapsible ? IconCellWidth() : DluToPixelsX(2);
    rect.right = ZoneRect(Zone::MoveDown).x;
    const SelectedObject font(context.Dc(), font_.get());
    DrawLabel(context.Dc(), look.title, rect, LeftAlignedLine | DT_END_ELLIPSIS, RGB(255, 255, 255));
}

}  // namespace vesk
