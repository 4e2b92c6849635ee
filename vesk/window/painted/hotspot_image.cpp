/*
 * Shows a picture with areas that react to the mouse. Moving onto an area changes the cursor,
 * posts its hover command and shows its tooltip; releasing the left button over one posts its
 * command. current_ remembers the area under the mouse, so that entering it acts once.
 */
#include "vesk/window/hotspot_image.h"

#include <algorithm>

#include "vesk/graphics/picture.h"

namespace vesk {

void HotspotImage::SetHotspots(std::vector<Hotspot> hotspots) {
    hotspots_ = std::move(hotspots);
    // current_ points into the vector just replaced.
    current_ = nullptr;
}

void HotspotImage::Draw(DeviceContext& dc) {
    FillParentBackground(dc);
    DrawPicture(dc.Dc(), picture_, 0, 0, Width(), Height());
}

const Hotspot* HotspotImage::HotspotAt(POINT point) const {
    const auto found = std::ranges::find_if(hotspots_, [&](const Hotspot& spot) { return spot.area.Contains(point); });
    // Where areas overlap, the first in the vector wins.
    return found != hotspots_.end() ? &*found : nullptr;
}

void HotspotImage::OnMouseMove(POINT point) {
    // While the busy cursor shows, it is left alone and hovering does nothing.
    if (GetCursor() == LoadCursorW(nullptr, IDC_APPSTARTING)) return;
    const Hotspot* const previous = std::exchange(current_, HotspotAt(point));
    SetControlCursor(LoadCursorW(nullptr, current_ ? IDC_HAND : IDC_ARROW));
    if (!current_) {
        tip_.Hide();
        return;
    }
    if (current_ == previous) return;
    if (current_->hoverCommand != 0) PostCommandToParent(current_->hoverCommand);
    if (current_->tooltip.empty()) {
        tip_.Hide();
    } else {
        const POINT screen = ToScreen(point);
        tip_.ShowAt(Handle(), {screen.x, screen.y + GetSystemMetrics(SM_CYCURSOR) / 2}, current_->tooltip);
    }
}

void HotspotImage::OnMouseLeave() {
    current_ = nullptr;
    tip_.Hide();
}

void HotspotImage::OnLButtonUp(POINT point) {
    if (const Hotspot* const spot = HotspotAt(point)) {
        tip_.Hide();
        PostCommandToParent(spot->command);
    }
}

}  // namespace vesk
