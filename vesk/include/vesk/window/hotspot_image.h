#pragma once

#include <optional>
#include <vector>

#include "vesk/graphics/picture_id.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/tooltips.h"

namespace vesk {

struct Hotspot {
    /// In the control's pixels.
    ItemRect area;
    CommandId command;
    /// Posted when the mouse enters; 0 for none.
    CommandId hoverCommand = 0;
    /// Shown below the pointer while it is over the spot; empty for none.
    WideString tooltip = {};
};

/// A picture with rectangles that post commands to the owner.
class HotspotImage : public PaintedControl {
public:
    explicit HotspotImage(Picture picture) : picture_(picture) {}

    /// Where two overlap, the first counts.
    void SetHotspots(std::vector<Hotspot> hotspots);

protected:
    void Draw(DeviceContext& dc) override;
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(POINT point) override;

private:
    const Hotspot* HotspotAt(POINT point) const;

    Picture picture_;
    std::vector<Hotspot> hotspots_;
    const Hotspot* current_ = nullptr;
    TrackingTip tip_;
};

}  // namespace vesk
