#include "vesk/controls/panel_header.h"

#include "../control_drawing.h"
#include "vesk/core/system_info.h"

namespace vesk {

void PanelHeader::SetTitle(const WideString& title) {
    title_ = title;
    InvalidateAll();
}

void PanelHeader::Draw(DeviceContext& context) {
    constexpr int TitleInset = 8;
    const COLORREF light = FaceShade(1.3f);
    const COLORREF dark = FaceShade(0.8f);
    const RECT rect = ClientRect().ToRect();
    if (IsWindows8OrLater()) {
        context.FillRect(ScaleColour(light, 0.5f) + ScaleColour(dark, 0.5f), rect);
    } else {
        context.FillGradient(rect, GradientDirection::Vertical, light, dark);
    }
    DrawFrame(context, rect, GetSysColor(COLOR_ACTIVEBORDER));
    const SelectedObject font(context.Dc(), font_.get());
    DrawLabel(context.Dc(), title_, Inset(rect, TitleInset, 0), LeftAlignedLine | DT_END_ELLIPSIS,
              GetSysColor(COLOR_BTNTEXT));
}

}  // namespace vesk
