#pragma once

#include <functional>

#include "score/model/markings/chord_symbol.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// A chord's fingering grid, as large as fits, on which the user points at strings and frets.
class FretDiagramControl final : public SmoothControl {
public:
    static constexpr int HeightDlu = 112;

    /// The chord must outlive the control.
    explicit FretDiagramControl(const ChordSymbolData& chord) : chord_(chord) {}

    /// From the first string to the last and from the top line to the bottom one, in pixels.
    RectF Grid() const;

    /// Row 0 is the band above the top line.
    std::function<void(int string, int row)> onClick;
    /// Positive notches turn away from the user.
    std::function<void(int notches)> onWheel;

private:
    float Scale() const;
    void DrawContent(GraphicsContext& context) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnMouseWheel(POINT, int delta) override { onWheel(delta / WHEEL_DELTA); }

    const ChordSymbolData& chord_;
};

}  // namespace varnelo
