#pragma once

#include "vesk/audioui/decibels.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/tooltips.h"

namespace vesk {

/// A trackbar for a volume, with a speaker that shows how loud it is. The owner gets EN_CHANGE when the user moves it.
class VolumeSlider final : public PaintedControl {
public:
    explicit VolumeSlider(DbRange range = {-48, 0}) : range_(range), value_(range.Clamp(0)) {}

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

    DbRange range_;
    DbValue value_;
    Tooltips tooltips_;
};

}  // namespace vesk
