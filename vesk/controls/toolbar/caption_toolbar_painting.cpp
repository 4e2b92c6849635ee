#include <vssym32.h>

#include "../control_drawing.h"
#include "pictures/controls.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/dialog.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

constexpr int SeparatorGap = 5;  // Pixels.
constexpr int IconToSeparator = 4;
constexpr int SeparatorToButtons = 7;
constexpr int TitleGap = 11;
constexpr int TitleGapOnGlass = 13;  // Leaves room for the glow.
constexpr int ImageInset = 2;        // Between a button's edge and its picture.

struct ColourPair {
    COLORREF first;
    COLORREF second;
};

/// The fill and the frame.
ColourPair ButtonColours(bool pressed) {
    if (IsWindows8OrLater()) return {pressed ? RGB(201, 228, 252) : RGB(225, 239, 251), RGB(151, 206, 253)};
    return pressed ? ColourPair{RGB(255, 183, 0), RGB(186, 134, 0)} : ColourPair{RGB(255, 232, 174), RGB(255, 183, 0)};
}

HICON SmallIconOf(const NativeWindow& frame, int size) {
    const HANDLE own =
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ProgramIconId), IMAGE_ICON, size, size, LR_SHARED);
    if (own) return static_cast<HICON>(own);
    const LRESULT assigned = frame.Send(WM_GETICON, ICON_SMALL);
    return assigned ? reinterpret_cast<HICON>(assigned) : LoadIconW(nullptr, IDI_APPLICATION);
}

/// GDI leaves the alpha of what it draws at zero, which on glass means transparent.
void MakeOpaque(const DibSection& surface, int surfaceWidth, int surfaceHeight, const ItemRect& rect) {
    constexpr uint32_t AlphaBits = 0xFF000000;
    GdiFlush();
    // A button may reach past a thin caption band, and so past the surface.
    for (int y = std::max(rect.y, 0); y < std::min(rect.Bottom(), surfaceHeight); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.Right(), surfaceWidth); ++x)
            surface.pixels[y * surfaceWidth + x] |= AlphaBits;
    }
}

}  // namespace

Picture CaptionBackground(COLORREF activeCaptionColour, bool active, bool maximised) {
    using namespace picture;
    // Active, inactive; then the same maximised.
    constexpr Picture Olive[] = {CaptionOlive, CaptionOliveInactive, CaptionOliveMaximised,
                                 CaptionOliveMaximisedInactive};
    constexpr Picture Silver[] = {CaptionSilver, CaptionSilverInactive, CaptionSilverMaximised,
                                  CaptionSilverMaximisedInactive};
    constexpr Picture Blue[] = {CaptionBlue, CaptionBlueInactive, CaptionBlueMaximised, CaptionBlueMaximisedInactive};
    const Picture* set = activeCaptionColour == RGB(139, 161, 105)   ? Olive
                         : activeCaptionColour == RGB(192, 192, 192) ? Silver
                                                                     : Blue;
    return set[(active ? 0 : 1) + (maximised ? 2 : 0)];
}

void CaptionToolbar::Redraw() {
    if (!frame_.IsVisible() || IsIconic(frame_)) return;
    const WindowDC dc(frame_);
    Paint(dc.get());
}

void CaptionToolbar::Paint(HDC windowDc) {
    const bool onGlass = mode_ == CaptionMode::Composited;
    const ItemRect band = Band();
    const ItemRect area = onGlass ? ItemRect{band.x, 0, frame_.ClientRect().width, band.Bottom() + 1} : band;
    const DibSection surface = CreateDibSection(area.Right(), area.Bottom());
    const UniqueDC dc(CreateCompatibleDC(windowDc));
    if (!surface.bitmap || !dc || band.IsEmpty()) return;
    const SelectedObject selected(dc.get(), surface.bitmap.get());
    DeviceContext context(dc.get(), band.ToRect());

    if (!onGlass) PaintBackground(context);
    std::vector<ItemRect> solidParts = PaintButtons(context);
    RECT title = band.ToRect();
    title.left = StripEnd() + (onGlass ? TitleGapOnGlass : TitleGap);
    if (const ItemRect box = AccessoryRect(); !box.IsEmpty()) {
        accessory_->Draw(context, box);
        solidParts.push_back(box);
        title.right = box.x - SeparatorGap;
    }
    PaintTitle(dc.get(), title);
    for (const ItemRect& part : solidParts) MakeOpaque(surface, area.Right(), area.Bottom(), part);
    BitBlt(windowDc, area.x, area.y, area.width, area.height, dc.get(), area.x, area.y, SRCCOPY);
}

void CaptionToolbar::PaintBackground(DeviceContext& context) const {
    const RECT band = context.PaintRect();
    if (mode_ == CaptionMode::ThemedBeforeVista) {
        const Picture picture = CaptionBackground(GetSysColor(COLOR_ACTIVECAPTION), active_, IsZoomed(frame_));
        const SIZE size = PictureSize(picture, frame_.GetDpi());
        AlphaBlendBitmap(context.Dc(), PictureBitmap(picture, size.cx, size.cy), band.left, band.top, WidthOf(band),
                         HeightOf(band));
        return;
    }
    const COLORREF base = GetSysColor(active_ ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const COLORREF gradient = GetSysColor(active_ ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    const auto direction = mode_ == CaptionMode::Classic ? GradientDirection::Horizontal : GradientDirection::Vertical;
    context.FillGradient(band, direction, base, gradient);
}

/// Answers the rectangles that were filled.
std::vector<ItemRect> CaptionToolbar::PaintButtons(DeviceContext& context) const {
    const HDC dc = context.Dc();
    const RECT band = context.PaintRect();
    const int iconSize = GetSystemMetrics(SM_CXSMICON);
    const SIZE line = PictureSize(picture::CaptionSeparator, frame_.GetDpi());
    const int firstLine = ButtonRect(0).x - SeparatorToButtons;
    DrawIconEx(dc, firstLine - IconToSeparator - iconSize, CentreOf(band).y - iconSize / 2,
               SmallIconOf(frame_, iconSize), iconSize, iconSize, 0, nullptr, DI_NORMAL);
    for (const int x : {firstLine, StripEnd() + SeparatorGap}) {
        DrawPictureIn(dc, picture::CaptionSeparator,
                      CentredIn({x, band.top, x + line.cx, band.bottom}, line.cx, line.cy));
    }

    std::vector<ItemRect> filled;
    for (int index = 0; index < std::ssize(buttons_); ++index) {
        const Button& button = buttons_[index];
        const RECT rect = ButtonRect(index).ToRect();
        if (button.enabled && index == hot_) {
            const ColourPair colours = ButtonColours(pressed_);
            context.FillRect(colours.first, rect);
            DrawFrame(context, rect, colours.second);
            filled.push_back(ItemRect::From(rect));
        }
        DrawPictureIn(dc, button.picture,
                      CentredIn(rect, WidthOf(rect) - 2 * ImageInset, HeightOf(rect) - 2 * ImageInset), button.enabled);
    }
    return filled;
}

/// The style's own colour for the title of an inactive window.
COLORREF CaptionToolbar::InactiveGlassTitleColour() const {
    const Theme theme(frame_, L"WINDOW");
    return theme.GetColor(WP_CAPTION, CS_INACTIVE, TMT_TEXTCOLOR).value_or(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
}

void CaptionToolbar::PaintTitle(HDC dc, RECT rect) const {
    constexpr int Glow = 15;
    const SelectedObject font(dc, titleFont_.get());
    constexpr size_t LongestTitle = 260;  // Characters.
    const WideString title = frame_.GetText().substr(0, LongestTitle);
    const Theme theme(frame_, L"CompositedWindow::Window");
    const auto drawOnGlass = ThemeApi::Get().DrawThemeTextEx;
    if (mode_ != CaptionMode::Composited || !theme || !drawOnGlass) {
        // The strip is painted over the system's caption, whose own look tells an inactive window.
        return DrawLabel(dc, title, rect, LeftAlignedLine | DT_END_ELLIPSIS, GetSysColor(COLOR_CAPTIONTEXT));
    }
    const COLORREF colour = GetSysColor(active_ ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    DTTOPTS options{};
    options.dwSize = sizeof options;
    options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE | (IsWindows10OrLater() ? DTT_TEXTCOLOR : 0);
    options.iGlowSize = Glow;
    options.crText = active_ || IsHighContrast() ? colour : InactiveGlassTitleColour();
    const UINT format =
        (IsWindows8OrLater() && !IsWindows10OrLater() ? CentredLine : LeftAlignedLine) | DT_WORD_ELLIPSIS;
    drawOnGlass(theme.Handle(), dc, 0, 0, title.c_str(), -1, format, &rect, &options);
}

}  // namespace vesk
