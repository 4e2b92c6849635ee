#pragma once

#include <optional>

#include "vesk/audioui/decibels.h"
#include "vesk/window/painted_control.h"

namespace vesk {

struct LevelMeterLook {
    struct Skin {
        COLORREF top;
        COLORREF bottom;
    };
    enum class Scale { None, Above, Below };

    /// A framed gradient with rounded corners, in place of the owner's background.
    std::optional<Skin> skin = {};
    Scale scale = Scale::None;
    RECT margins = {};  ///< Pixels.
};

/// The level of each channel as a horizontal bar on a decibel scale.
class LevelMeter final : public PaintedControl {
public:
    static constexpr DbRange Range = {-48, 12};
    /// Where the red zone begins.
    static constexpr DbValue WarningDb = -6;

    explicit LevelMeter(LevelMeterLook look = {}) : look_(look) {}

    /// Repaints only the strip that changes, so it can be called many times a second.
    void SetLevels(const LevelSnapshot& levels);
    /// What the tooltip says.
    WideString LevelText() const;

    /// Of one pixel of a bar that is `length` pixels long.
    static COLORREF ColourAt(int x, int length);
    /// The decibels between two labels.
    static int LabelStep(int length, int characterWidth);

private:
    void OnAttached() override;
    void OnSize() override;
    void OnMouseHover(POINT point) override;
    void Draw(DeviceContext& dc) override;

    ItemRect BarArea() const;
    void DrawBackground(DeviceContext& dc) const;
    void DrawScale(DeviceContext& dc, const ItemRect& bars) const;
    void DrawBars(DeviceContext& dc, const ItemRect& bars);

    LevelMeterLook look_;
    LevelSnapshot levels_ = {SilentDb};
    UniqueFont scaleFont_;
    /// One row of a full bar as 0x00RRGGBB, made again when the length changes.
    std::vector<uint32_t> gradient_;
};

}  // namespace vesk
