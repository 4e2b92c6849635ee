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

/// The level of each channel as a horizontal bar on a decibel scale, with the scale and a tooltip. What lies behind
/// them is the derived class's.
class LevelMeterBase : public PaintedControl {
public:
    static constexpr DbRange Range = {-48, 12};
    /// Where the red zone begins.
    static constexpr DbValue WarningDb = -6;

    /// Repaints only the strip that changes, so it can be called many times a second.
    void SetLevels(const LevelSnapshot& levels);
    /// What the tooltip says.
    WideString LevelText() const;

    /// Where a level lies on a bar that is `length` pixels long: from 0 to `length`.
    static int DbToPixel(DbValue level, int length) { return Range.Position(level, length); }
    /// Of one pixel of a bar that is `length` pixels long.
    static COLORREF ColourAt(int x, int length);
    /// The decibels between two labels.
    static int LabelStep(int length, int characterWidth);

protected:
    explicit LevelMeterBase(LevelMeterLook look) : look_(look) {}

    void OnAttached() override;
    void OnSize() override { dirty_ = true; }
    void OnMouseHover(POINT point) override;

    const LevelMeterLook& Look() const { return look_; }
    ItemRect BarArea() const;
    /// The scale and the bars over an area that the derived class has painted.
    void DrawLevels(DeviceContext& dc);

private:
    /// The place of each label and the colour of each pixel, for bars that are `length` pixels long.
    void RebuildScale(int length);
    void DrawScale(DeviceContext& dc, const ItemRect& bars) const;
    void DrawBars(DeviceContext& dc, const ItemRect& bars) const;
    /// The length of the bar of a level: at most one pixel short of the whole.
    int BarLength(DbValue level) const;

    LevelMeterLook look_;
    LevelSnapshot levels_ = {SilentDb};
    /// The number of bars at the last repaint of the whole meter; another number repaints it all again.
    size_t lastChannelCount_ = 0;
    UniqueFont scaleFont_;
    bool dirty_ = true;
    int labelStep_ = 12;
    /// One for every whole decibel of the range, the top at the last pixel.
    std::vector<int> labelPositions_;
    /// One row of a full bar as 0x00RRGGBB.
    std::vector<uint32_t> pixelColors_;
};

class LevelMeter final : public LevelMeterBase {
public:
    explicit LevelMeter(LevelMeterLook look = {}) : LevelMeterBase(look) {}

private:
    void OnSize() override;
    void Draw(DeviceContext& dc) override;
};

}  // namespace vesk
