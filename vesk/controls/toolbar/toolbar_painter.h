#pragma once

#include "vesk/controls/toolbar_layout.h"
#include "vesk/graphics/device_context.h"

namespace vesk {

/// Everything that decides how a laid-out toolbar looks.
struct ToolbarScene {
    const ToolbarModel& model;
    const ToolbarMetrics& metrics;
    const TabRowLayout& row;
    int width;
    bool collapsed;
    int emphasisedTab;  // The other tabs' labels are grey; negative for none.
    ToolbarTarget hot;
    ToolbarTarget pressed;
};

/// Flat from Windows 8 on, with gradients before it and under Wine.
bool UsesFlatToolbarLook();

/// Paints in the look of the system, in the context's font.
void PaintToolbar(DeviceContext& context, const ToolbarScene& scene);

/// The background of a row of toolbar buttons: plain when flat, else a gradient down to a shade of the button face.
void PaintButtonAreaBackground(DeviceContext& context, const RECT& area, bool flat);

}  // namespace vesk
