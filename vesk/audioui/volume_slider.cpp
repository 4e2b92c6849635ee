#include "vesk/audioui/volume_slider.h"

#include "pictures/audioui.h"
#include "vesk/graphics/picture.h"

namespace vesk {
namespace {

constexpr int BarId = 100;
constexpr int LastPosition = 100;
constexpr int SpeakerSize = 16;
constexpr int QuietMarkWidth = 9;
constexpr int SpeakerCellWidth = 22;

Picture SpeakerFor(int position) {
    if (position == 0) return picture::SpeakerSilent;
    return position < LastPosition / 2 ? picture::SpeakerSoft : picture::SpeakerLoud;
}

/// A groove of three lines, and a round thumb.
LRESULT DrawBarPart(const NMCUSTOMDRAW& part, int thumbSize) {
    if (part.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (part.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const ItemRect rect = ItemRect::From(part.rc);
    const POINT centre = rect.Centre();
    if (part.dwItemSpec == TBCD_CHANNEL) {
        DeviceContext dc(part.hdc, part.rc);
        int y = centre.y - 1;
        for (const COLORREF colour : {RGB(147, 147, 147), RGB(60, 60, 60), RGB(210, 210, 210)}) {
            dc.FillRectXYWH(colour, rect.x, y++, rect.width, 1);
        }
    } else if (part.dwItemSpec == TBCD_THUMB) {
        const int size = std::min(thumbSize, rect.width);
        DrawPicture(part.hdc, picture::VolumeThumb, centre.x - size / 2, centre.y - size / 2, size, size);
    }
    return CDRF_SKIPDEFAULT;
}

}  // namespace

Trackbar VolumeSlider::Bar() const {
    return DialogItems(Handle()).Slider(BarId);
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
    constexpr DWORD BarStyle = TBS_NOTICKS | TBS_BOTH | TBS_FIXEDLENGTH | TBS_TOOLTIPS | TBS_DOWNISLEFT;
    DialogItems(Handle()).CreateTrackbar(BarId, BarStyle).SetRange(0, LastPosition);
    tooltips_.Set(Bar(), L"Volume");
    tooltips_.Set(Handle(), L"Volume");
    SetValue(value_);
    OnSize();
}

void VolumeSlider::OnSize() {
    const int left = ScaleForDpi(QuietMarkWidth);
    Bar().Move({left, 0, Width() - left - ScaleForDpi(SpeakerCellWidth), Height()});
    InvalidateAll();
}

LRESULT VolumeSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_HSCROLL:
            if (LOWORD(wParam) == TB_ENDTRACK) return 0;
            value_ = PositionToDb(Bar().GetPos());
            InvalidateAll();
            NotifyOwner(EN_CHANGE);
            return 0;
        case WM_NOTIFY:
            if (const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
                header.code == NM_CUSTOMDRAW && header.hwndFrom == Bar().Handle()) {
                return DrawBarPart(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam),
                                   ScaleForDpi(PictureSize(picture::VolumeThumb).cx));
            }
            break;
        case WM_CTLCOLORSTATIC:
            return Parent().Send(message, wParam, lParam);
        case WM_ENABLE:
            Bar().Enable(wParam != 0);
            break;
    }
    return PaintedControl::WindowProc(message, wParam, lParam);
}

void VolumeSlider::Draw(DeviceContext& dc) {
    FillParentBackground(dc);
    RECT channel = {};
    Bar().Send(TBM_GETCHANNELRECT, 0, &channel);
    const int size = ScaleForDpi(SpeakerSize);
    const int top = ItemRect::From(channel).Centre().y - size / 2;
    DrawPicture(dc.Dc(), picture::VolumeQuietEnd, 0, top, ScaleForDpi(QuietMarkWidth), size);
    DrawPicture(dc.Dc(), SpeakerFor(Bar().GetPos()), Width() - size - ScaleForDpi(4), top, size, size);
}

}  // namespace vesk
