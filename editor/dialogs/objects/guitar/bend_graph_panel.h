#pragma once

#include "editor/dialogs/objects/guitar/bend_draft.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// A bend curve on a grid, on which the mouse adds, moves and removes points. It notifies its owner of every change.
class BendGraphPanel final : public SmoothControl {
public:
    explicit BendGraphPanel(const BendCurve& curve) : draft_(curve) {}

    const BendCurve& Curve() const { return draft_.Curve(); }
    void SetCurve(const BendCurve& curve);
    /// In client pixels.
    PointF PointOf(BendCell cell) const;

private:
    std::optional<BendCell> CellAt(POINT point) const;
    void EndGesture();

    void OnLButtonDown(POINT point) override;
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnMouseMove(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnMouseLeave() override;

    void DrawContent(GraphicsContext& context) override;
    void DrawGrid(GraphicsContext& context) const;
    void DrawSegment(GraphicsContext& context, BendCell from, BendCell to) const;

    BendDraft draft_;
    /// Where the button went down; it follows a point that is dragged.
    std::optional<BendCell> pressed_;
    bool grabbed_ = false;
    bool dragged_ = false;
};

}  // namespace varnelo
