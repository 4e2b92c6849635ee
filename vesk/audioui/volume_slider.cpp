#include "vesk/audioui/volume_slider.h"

#include "pictures/audioui.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/theme.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr ItemId BarId = 100;
constexpr ItemId QuietEndId = 101;
constexpr int LastPosition = 100;

// The layout, in pixels at 96 dpi. The trackbar stands between the quiet end's button and the speaker.
constexpr int BarLeft = 9;
constexpr int BarTop = 1;
constexpr int BarHeightLoss = 3;
constexpr int LeastBarHeight = 26;
constexpr int SpeakerStrip = 31;  // Taken from the trackbar's width, with BarLeft; invalidated on a size change.
constexpr int QuietEndWidth = 9;
constexpr int QuietEndHeight = 11;
constexpr int QuietEndAbove = 6;  // Over the channel.
constexpr int SpeakerSize = 16;
constexpr int SpeakerFromRight = 20;
constexpr int PictureAbove = 4;  // The speaker's and the thumb's top over the channel.
/// The background picture under an embedded trackbar is this much lower than the slider.
constexpr int GroundHeightLoss = 4;

constexpr COLORREF ChannelLines[] = {RGB(147, 147, 147), RGB(60, 60, 60), RGB(210, 210, 210)};

Picture SpeakerFor(int position) {
    if (position == 0) return picture::SpeakerSilent;
    return position < LastPosition / 2 ? picture::SpeakerSoft : picture::SpeakerLoud;
}

/// One column, `height` high: the window colour for high contrast, else the background picture stretched.
UniqueBitmap MakeGroundColumn(HDC screen, int height) {
    UniqueBitmap column(CreateCompatibleBitmap(screen, 1, height));
    const UniqueDC target(CreateCompatibleDC(screen));
    const SelectedObject targetColumn(target.get(), column.get());
    if (IsHighContrast()) {
        const RECT all = {0, 0, 1, height};
        FillRect(target.get(), &all, GetSysColorBrush(COLOR_WINDOW));
        return column;
    }
    const SIZE size = PictureSize(picture::VolumeGround);
    const UniqueDC source(CreateCompatibleDC(screen));
    const SelectedObject sourceColumn(source.get(), PictureBitmap(picture::VolumeGround, size.cx, size.cy));
    SetStretchBltMode(target.get(), HALFTONE);
    SetBrushOrgEx(target.get(), 0, 0, nullptr);
    StretchBlt(target.get(), 0, 0, 1, height, source.get(), 0, 0, size.cx, size.cy, SRCCOPY);
    return column;
}

}  // namespace

Trackbar VolumeSlider::Bar() const {
    return DialogItems(Handle()).Slider(BarId);
}

void VolumeSlider::BindToDialog(Window& dialog) {
    embedded_ = true;
    Create(dialog, HostItem);
}

void VolumeSlider::SetValue(int value) {
    value_ = range_.Clamp(value);
    Bar().SetPos(range_.Position(value_, LastPosition));
    InvalidateAll();
}

DbValue VolumeSlider::PositionToDb(int position) const {
    return range_.Clamp(RoundToDb(range_.minimum + range_.Span() * static_cast<double>(position) / LastPosition));
}

void VolumeSlider::OnAttached() {
    ChangeStyle(WS_TABSTOP, WS_CLIPCHILDREN);
    ChangeExtendedStyle(0, WS_EX_CONTROLPARENT);
    const DialogItems items(Handle());
    // Its picture is drawn here; the style only says what kind of picture it shows.
    items.CreateChildControl(QuietEndId, WC_BUTTONW, {},
                             WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW | (IsRunningUnderWine() ? BS_ICON : BS_BITMAP));
    constexpr DWORD BarStyle = WS_VISIBLE | TBS_NOTICKS | TBS_FIXEDLENGTH | TBS_TOOLTIPS | TBS_DOWNISLEFT;
    items.CreateTrackbar(BarId, BarStyle).SetRange(0, LastPosition);
    tooltips_.Set(Bar(), L"Volume");
    tooltips_.Set(Handle(), L"Volume");
    SetValue(value_);
    OnSize();
}

void VolumeSlider::OnSize() {
    Bar().Move({ScaleForDpi(BarLeft), ScaleForDpi(BarTop), Width() - ScaleForDpi(SpeakerStrip),
                std::max(Height() - ScaleForDpi(BarHeightLoss), ScaleForDpi(LeastBarHeight))});
    RECT channel = {};
    Bar().Send(TBM_GETCHANNELRECT, 0, &channel);
    channelTop_ = channel.top - 1;
    MoveWindow(DialogItems(Handle()).Item(QuietEndId), 0, channelTop_ - ScaleForDpi(QuietEndAbove),
               ScaleForDpi(QuietEndWidth), ScaleForDpi(QuietEndHeight), TRUE);
    const RECT strip = {Width() - ScaleForDpi(SpeakerStrip), 0, Width(), Height()};
    InvalidateRect(Handle(), &strip, TRUE);
}

LRESULT VolumeSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_HSCROLL: {
            // Every move counts, the keys' Home and End too; the end of a drag changes nothing.
            const int code = LOWORD(wParam);
            if (code == TB_ENDTRACK) return 0;
            const bool dragged = code == TB_THUMBPOSITION || code == TB_THUMBTRACK;
            value_ = PositionToDb(dragged ? static_cast<int16_t>(HIWORD(wParam)) : Bar().GetPos());
            InvalidateAll();
            // Told as an edit field tells a change, so a dialog takes the slider for one; no handle comes with it.
            if (Owner()) Owner()->Send(WM_COMMAND, MAKEWPARAM(Id(), EN_CHANGE), 0);
            return 0;
        }
        case WM_NOTIFY:
            if (const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
                header.code == NM_CUSTOMDRAW && header.hwndFrom == Bar().Handle()) {
                return DrawBarPart(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
            }
            break;
        case WM_DRAWITEM:
            if (wParam == QuietEndId) {
                DrawQuietEnd(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            break;
        case WM_CTLCOLORSTATIC:
            if (const HBRUSH brush = BarBackground()) return reinterpret_cast<LRESULT>(brush);
            break;
        case WM_ENABLE:
            Bar().Enable(wParam != 0);
            break;
    }
    return PaintedControl::WindowProc(message, wParam, lParam);
}

HBRUSH VolumeSlider::BarBackground() {
    if (!embedded_) return faceBrush_.Handle();
    if (!AreVisualStylesActive() && !IsRunningUnderWine()) return nullptr;
    const int height = std::max(1, Height() - ScaleForDpi(GroundHeightLoss));
    if (!groundBrush_ || height != groundHeight_) {
        const ClientDC screen(nullptr);
        const UniqueBitmap column = MakeGroundColumn(screen.get(), height);
        groundBrush_.reset(CreatePatternBrush(column.get()));  // The brush keeps a copy of the column.
        groundHeight_ = height;
    }
    return groundBrush_.get();
}

/// A groove of three lines, and the thumb's picture.
LRESULT VolumeSlider::DrawBarPart(const NMCUSTOMDRAW& part) const {
    if (part.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (part.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const ItemRect rect = ItemRect::From(part.rc);
    if (part.dwItemSpec == TBCD_CHANNEL) {
        DeviceContext dc(part.hdc, part.rc);
        int y = rect.Centre().y - 1;
        for (const COLORREF colour : ChannelLines) dc.FillRectXYWH(colour, rect.x, y++, rect.width, 1);
    } else if (part.dwItemSpec == TBCD_THUMB) {
        const int size = ScaleForDpi(PictureSize(picture::VolumeThumb).cx);
        DrawPicture(part.hdc, picture::VolumeThumb, rect.x, channelTop_ - ScaleForDpi(PictureAbove), size, size);
    }
    return CDRF_SKIPDEFAULT;
}

void VolumeSlider::DrawQuietEnd(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    const ItemRect rect = ItemRect::From(item.rcItem);
    DrawPicture(item.hDC, picture::VolumeQuietEnd, rect.x, rect.y, rect.width, rect.height);
}

void VolumeSlider::Draw(DeviceContext& dc) {
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    if (embedded_) {
        // The trackbar's own background shows across its channel.
        RECT channel = {};
        Bar().Send(TBM_GETCHANNELRECT, 0, &channel);
        const int left = ScaleForDpi(BarLeft) + channel.left;
        const int right = ScaleForDpi(BarLeft) + channel.right;
        const ItemRect bar = Bar().RectInParent();
        dc.FillRectXYWH(window, 0, 0, left, Height());
        dc.FillRectXYWH(window, right, 0, Width() - right, Height());
        // Over and under the trackbar, where it does not reach.
        dc.FillRectXYWH(window, left, 0, right - left, bar.y);
        dc.FillRectXYWH(window, left, bar.y + bar.height, right - left, Height() - bar.y - bar.height);
    } else {
        dc.FillRectXYWH(window, 0, 0, Width(), Height());
    }
    const int size = ScaleForDpi(SpeakerSize);
    DrawPicture(dc.Dc(), SpeakerFor(Bar().GetPos()), Width() - ScaleForDpi(SpeakerFromRight),
                channelTop_ - ScaleForDpi(PictureAbove), size, size);
}

}  // namespace vesk
