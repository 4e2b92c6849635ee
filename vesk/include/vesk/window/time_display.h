#pragma once

#include <optional>

#include "vesk/window/painted_control.h"

namespace vesk {

struct TimeDisplayStyle {
    COLORREF top = RGB(255, 255, 255);
    COLORREF bottom = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    std::optional<COLORREF> frame = {};
    /// In pixels; 0 gives square corners.
    int cornerRadius = 0;
};

/// A running time in large bold figures, with the total after a slash when there is one.
class TimeDisplay : public PaintedControl {
public:
    explicit TimeDisplay(const TimeDisplayStyle& style = {}) : style_(style) {}

    void SetTime(const WideString& time, const WideString& total = {});

protected:
    void Draw(DeviceContext& dc) override;
    void OnAttached() override { OnSize(); }
    void OnSize() override;

private:
    TimeDisplayStyle style_;
    WideString time_;
    WideString total_;
};

}  // namespace vesk
