#pragma once

#include "vesk/audioui/decibels.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/tooltips.h"

namespace vesk {

/// A trackbar for a volume, with a speaker that shows how loud it is. The owner gets EN_CHANGE when the user moves it.
class VolumeSlider final : public PaintedControl {
public:
    /// The item of a host dialog that the slider takes as its own window.
    static constexpr ItemId HostItem = 6013;

    explicit VolumeSlider(DbRange range = {-48, 0}) : range_(range), value_(range.Clamp(0)) {}

    /// Makes the slider the dialog's item HostItem. Embedded, it shows the window colour only beside its channel and,
    /// under a visual style or Wine, lays its background picture under the trackbar.
    void BindToDialog(Window& dialog);

    DbValue Value() const { return value_; }
    DbRange Range() const { return range_; }
    /// Limited to the range; does not notify.
    void SetValue(int value);
    /// The positions of the trackbar run from 0 to 100.
    DbValue PositionToDb(int position) const;
    Trackbar Bar() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnAttached() override;
    void OnSize() override;
    void OnSetFocus() override { SetFocus(Bar()); }
    void Draw(DeviceContext& dc) override;
    void DrawQuietEnd(const DRAWITEMSTRUCT& item) const;
    LRESULT DrawBarPart(const NMCUSTOMDRAW& part) const;
    /// The brush that the trackbar's background is filled with; null for the default.
    HBRUSH BarBackground();

    DbRange range_;
    DbValue value_;
    bool embedded_ = false;
    /// In the trackbar's pixels: one above the top of its channel.
    int channelTop_ = 0;
    Tooltips tooltips_;
    SolidBrush faceBrush_{GetSysColor(COLOR_BTNFACE)};
    UniqueBrush groundBrush_;
    int groundHeight_ = -1;
};

}  // namespace vesk
