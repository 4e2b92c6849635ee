#include "control_drawing.h"

#include <algorithm>

namespace vesk {

COLORREF ScaleColour(COLORREF colour, float factor) {
    const auto scaled = [factor](BYTE channel) { return static_cast<BYTE>(std::min(channel * factor, 255.0f)); };
    return RGB(scaled(GetRValue(colour)), scaled(GetGValue(colour)), scaled(GetBValue(colour)));
}

COLORREF FaceShade(float factor) {
    return ScaleColour(GetSysColor(COLOR_BTNFACE), factor);
}

void DrawFrame(DeviceContext& context, const RECT& rect, COLORREF colour) {
    FrameRect(context.Dc(), &rect, SolidBrush(colour).Handle());
}

void DrawCutFrame(DeviceContext& context, const RECT& rect, int cut, COLORREF colour, bool isTab) {
    const int right = rect.right - 1;
    const int bottom = rect.bottom - 1;
    const int bottomCut = isTab ? 0 : cut;
    const POINT outline[] = {{rect.left, bottom - bottomCut}, {rect.left, rect.top + cut}, {rect.left + cut, rect.top},
                             {right - cut, rect.top},         {right, rect.top + cut},     {right, bottom - bottomCut},
                             {right - bottomCut, bottom},     {rect.left + cut, bottom},   {rect.left, bottom - cut}};
    constexpr int TabPoints = 6;
    const UniquePen pen = CreateGdiPen(1, colour);
    const SelectedObject selected(context.Dc(), pen.get());
    Polyline(context.Dc(), outline, isTab ? TabPoints : static_cast<int>(std::size(outline)));
}

void DrawDownArrow(DeviceContext& context, POINT centre, int rows, COLORREF colour) {
    for (int row = 0; row < rows; ++row) {
        const int reach = rows - 1 - row;
        context.FillRectXYWH(colour, centre.x - reach, centre.y - rows / 2 + row, 2 * reach + 1, 1);
    }
}

void DrawLabel(HDC dc, std::wstring_view text, RECT rect, UINT format, COLORREF colour) {
    if (text.empty()) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format);
}

void DrawPictureIn(HDC dc, Picture picture, const RECT& rect, bool enabled) {
    DrawPicture(dc, picture, rect.left, rect.top, WidthOf(rect), HeightOf(rect),
                enabled ? PictureLook::Normal : PictureLook::Disabled);
}

}  // namespace vesk
