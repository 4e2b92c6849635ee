#pragma once

#include <windows.h>

#include <string_view>

#include "vesk/graphics/device_context.h"
#include "vesk/graphics/picture.h"

// The few GDI shapes that the painted controls are made of.

namespace vesk {

inline constexpr UINT CentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
inline constexpr UINT LeftAlignedLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

constexpr int WidthOf(const RECT& rect) {
    return rect.right - rect.left;
}
constexpr int HeightOf(const RECT& rect) {
    return rect.bottom - rect.top;
}
constexpr POINT CentreOf(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}
constexpr RECT Inset(const RECT& rect, int dx, int dy) {
    return {rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}
constexpr RECT Shifted(const RECT& rect, int dx, int dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}
constexpr RECT CentredIn(const RECT& rect, int width, int height) {
    const int left = rect.left + (WidthOf(rect) - width) / 2;
    const int top = rect.top + (HeightOf(rect) - height) / 2;
    return {left, top, left + width, top + height};
}

/// Each channel times the factor, at most 255.
COLORREF ScaleColour(COLORREF colour, float factor);
/// The button-face colour times the factor.
COLORREF FaceShade(float factor);

void DrawFrame(DeviceContext& context, const RECT& rect, COLORREF colour);
/// A frame whose corners are cut off by `cut` pixels; without its bottom side when it is a tab.
void DrawCutFrame(DeviceContext& context, const RECT& rect, int cut, COLORREF colour, bool isTab = false);
/// Rows that narrow by a pixel on each side, from 2 * rows - 1 pixels down to one.
void DrawDownArrow(DeviceContext& context, POINT centre, int rows, COLORREF colour);
/// In the selected font, over what is there.
void DrawLabel(HDC dc, std::wstring_view text, RECT rect, UINT format, COLORREF colour);
void DrawPictureIn(HDC dc, Picture picture, const RECT& rect, bool enabled = true);

}  // namespace vesk
