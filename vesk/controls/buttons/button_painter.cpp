#include "button_painter.h"

#include <vsstyle.h>

#include <vector>

#include "../control_drawing.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/window/native_window.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF Grey = RGB(128, 128, 128);
constexpr COLORREF LightGrey = RGB(200, 200, 200);
/// In characters; a face shows no more of its button's text.
constexpr size_t LongestText = 259;

void PaintClassicFace(DeviceContext& context, RECT rect, bool pressed, bool hot) {
    constexpr COLORREF PressedFrame = RGB(0xD1, 0xD1, 0xD1);
    constexpr COLORREF RaisedFrame = RGB(0x81, 0x82, 0x87);
    constexpr COLORREF HotOutline = RGB(0xF5, 0xB8, 0x00);
    const COLORREF light = FaceShade(1.05f);
    if (pressed) {
        context.FillRect(light, rect);
    } else {
        context.FillGradientRows(rect, light, FaceShade(0.87f));
    }
    DrawEdge(context.Dc(), &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawFrame(context, rect, pressed ? PressedFrame : RaisedFrame);
    if (hot) DrawFrame(context, Inset(rect, 1, 1), HotOutline);
}

void PaintFace(DeviceContext& context, const NativeWindow& button, const RECT& rect, bool pressed, bool hot) {
    const int state = pressed ? PBS_PRESSED : hot ? PBS_HOT : PBS_NORMAL;
    const bool themed = IsVistaOrLater() && !IsRunningUnderWine();
    if (!themed ||
        !Theme(button, L"BUTTON").DrawOverParent(button.Handle(), context.Dc(), BP_PUSHBUTTON, state, rect)) {
        PaintClassicFace(context, rect, pressed, hot);
    }
}

/// Each pixel's colour half its own and half the face's; its transparency stays.
UniqueBitmap MakeFaceBlendedCopy(HBITMAP bitmap) {
    RasterImage image = BitmapToRasterImage(bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::vector<Color> row(image.Width());
    for (int y = 0; image.IsValid() && y < image.Height(); ++y) {
        image.ReadRow(y, row);
        for (Color& pixel : row) {
            pixel.red = static_cast<uint8_t>((pixel.red + GetRValue(face) + 1) / 2);
            pixel.green = static_cast<uint8_t>((pixel.green + GetGValue(face) + 1) / 2);
            pixel.blue = static_cast<uint8_t>((pixel.blue + GetBValue(face) + 1) / 2);
        }
        image.WriteRow(y, row);
    }
    return RasterImageToDib(image);
}

/// A disabled bitmap is shown the way the system's image list shows it, half in the face colour; under Wine the
/// button carries it as an icon, which is greyed like any other.
UniqueBitmap MakeDisabledLook(const ButtonLook& look) {
    if (!look.imageIsIcon && !IsRunningUnderWine()) return MakeFaceBlendedCopy(look.image.get());
    return MakeDisabledCopy(look.image.get());
}

/// `keepsDisabledLook`: only an icon standing alone may say that it already looks disabled.
void PaintImage(HDC dc, const ButtonLook& look, const RECT& area, bool enabled, bool keepsDisabledLook = false) {
    const RECT place = CentredIn(area, look.imageSize.cx, look.imageSize.cy);
    const UniqueBitmap disabled = enabled || keepsDisabledLook ? UniqueBitmap() : MakeDisabledLook(look);
    AlphaBlendBitmap(dc, disabled ? disabled.get() : look.image.get(), place.left, place.top);
}

void PaintDropPart(DeviceContext& context, const RECT& part, bool separated, bool enabled) {
    const int inset = WidthOf(part) / 5;
    if (separated)
        context.FillRectXYWH(enabled ? Grey : LightGrey, part.left, part.top + inset, 1, HeightOf(part) - 2 * inset);
    // The arrow's top edge lies at half the height, its tip a quarter of the part's width lower.
    const int rows = WidthOf(part) / 4;
    const POINT centre = CentreOf(part);
    DrawDownArrow(context, {centre.x, centre.y + rows / 2}, rows, enabled ? Black : Grey);
}

int AverageCharWidth(HDC dc) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return metrics.tmAveCharWidth;
}

UINT TextAlignment(DWORD style) {
    if ((style & BS_CENTER) == BS_LEFT) return DT_LEFT;
    return (style & BS_CENTER) == BS_RIGHT ? DT_RIGHT : DT_CENTER;
}

}  // namespace

void PaintButton(DeviceContext& context, const DRAWITEMSTRUCT& item, const ButtonLook& look, int dropPartWidth) {
    const NativeWindow button(item.hwndItem);
    const HDC dc = context.Dc();
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool pressed = look.latched || (item.itemState & ODS_SELECTED);
    const bool hasFace = pressed || look.hot || !look.flat;
    const LRESULT parentBrush = button.Parent().Send(WM_CTLCOLORSTATIC, dc, item.hwndItem);
    FillRect(dc, &item.rcItem, parentBrush ? reinterpret_cast<HBRUSH>(parentBrush) : GetSysColorBrush(COLOR_BTNFACE));
    if (hasFace) PaintFace(context, button, item.rcItem, pressed, look.hot);
    if (item.itemState & ODS_FOCUS) {
        const RECT focus = Inset(item.rcItem, 2, 2);
        DrawFocusRect(dc, &focus);
    }

    // Only a button with a drop command gives its drop part up; the arrow is drawn for the style bit alone.
    RECT content = item.rcItem;
    if (look.hasDropPart) content.right -= dropPartWidth;
    const DWORD style = button.Style();
    if ((style & DropArrowStyle) && dropPartWidth > 0) {
        const RECT part{item.rcItem.right - dropPartWidth, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
        PaintDropPart(context, part, hasFace, enabled);
    }
    const WideString text = button.GetText().substr(0, LongestText);
    UINT alignment = TextAlignment(style);
    const SelectedObject font(dc, button.Font());
    if (look.image && text.empty()) {
        // Under Wine a bitmap is carried as an icon and drawn as one.
        const bool isIcon = look.imageIsIcon || IsRunningUnderWine();
        PaintImage(dc, look, content, enabled, isIcon && !look.greysImage);
    } else if (look.image && look.imageIsIcon) {
        const int unit = button.DialogUnitWidth();
        const int left = content.left + 2 * unit;
        PaintImage(dc, look, {left, content.top, left + look.imageSize.cx, content.bottom}, enabled);
        content.left = left + look.imageSize.cx + unit;
        content.right -= unit;
        alignment = DT_LEFT;
    } else if (look.image) {
        // A bitmap keeps to the middle of the whole height, drop part or not.
        constexpr int BitmapInset = 5;
        const int left = item.rcItem.left + BitmapInset;
        PaintImage(dc, look, {left, item.rcItem.top, left + look.imageSize.cx, item.rcItem.bottom}, enabled);
        content.left = left + look.imageSize.cx + AverageCharWidth(dc) * 3 / 2;
        content.right = item.rcItem.right - BitmapInset;
        alignment = DT_LEFT;
    }
    const UINT cues = item.itemState & ODS_NOACCEL ? DT_HIDEPREFIX : 0;
    DrawLabel(dc, text, content, alignment | cues | DT_SINGLELINE | DT_VCENTER,
              GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

}  // namespace vesk
