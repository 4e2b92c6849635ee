#include "vesk/controls/panel_header.h"

#include "../control_drawing.h"
#include "vesk/core/system_info.h"

namespace vesk {

void PanelHeader::SetTitle(const WideString& title) {
    title_ = title.substr(0, LongestTitle);
    InvalidateAll();
}

void PanelHeader::Draw(DeviceContext& context) {
    // Pixels: the title's place, in a line this high.
    constexpr int TitleInset = 8;
    constexpr int TitleHeight = 15;
    const COLORREF light = FaceShade(1.3f);
    const COLORREF dark = FaceShade(0.8f);
    const RECT rect = ClientRect().ToRect();
    if (IsWindows8OrLater()) {
        const auto mean = [](BYTE first, BYTE second) { return static_cast<BYTE>((first + second) / 2); };
        context.FillRect(RGB(mean(GetRValue(light), GetRValue(dark)), mean(GetGValue(light), GetGValue(dark)),
                             mean(GetBValue(light), GetBValue(dark))),
                         rect);
    } else {
        context.FillGradient(rect, GradientDirection::Vertical, light, dark);
    }
    DrawFrame(context, rect, GetSysColor(COLOR_ACTIVEBORDER));
    const SelectedObject font(context.Dc(), font_.get());
    const int top = (HeightOf(rect) - TitleHeight) / 2;
    const RECT line = {rect.left + TitleInset, rect.top + top, rect.right - TitleInset, rect.top + top + TitleHeight};
    DrawLabel(context.Dc(), title_, line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
              GetSysColor(COLOR_BTNTEXT));
}

}  // namespace vesk
