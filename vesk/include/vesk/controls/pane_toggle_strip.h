#pragma once

#include <vector>

#include "vesk/window/painted_control.h"

namespace vesk {

/// The side of the strip on which its pane lies. The tab stands out on the other side.
enum class PaneSide { Left, Right, Bottom };

/// Where along the strip the tab stands. Start is the left or the top.
enum class ToggleTabPlace { WholeLength, Centre, Start, End };

struct PaneToggleColours {
    COLORREF text = RGB(0xFF, 0xFF, 0xFF);
    COLORREF arrow = RGB(0x4B, 0x4B, 0x4B);
    COLORREF face = RGB(0x30, 0x30, 0x30);
    COLORREF border = RGB(0xB4, 0xB4, 0xB4);
    COLORREF hotBorder = RGB(0x4B, 0x4B, 0x4B);
    /// The last of the set that owners replace in order; no part of the strip is drawn in it.
    COLORREF spare = RGB(0x0F, 0x0F, 0x0F);
};

struct PaneToggleOptions {
    PaneSide side = PaneSide::Bottom;
    WideString closedText = {};
    WideString openText = {};
    ToggleTabPlace place = ToggleTabPlace::Centre;
    PaneToggleColours colours = {};
    bool thin = false;  // Of the base along the pane.
};

/// A tab-shaped handle at the edge of a pane. A click sends the owner the strip's id; the owner shows or hides the
/// pane and says so with SetOpen.
class PaneToggleStrip final : public PaintedControl {
public:
    explicit PaneToggleStrip(PaneToggleOptions options) : options_(std::move(options)) {}

    bool IsOpen() const { return open_; }
    void SetOpen(bool open);
    void SetTexts(WideString closedText, WideString openText);
    const WideString& ClosedText() const { return options_.closedText; }
    const WideString& OpenText() const { return options_.openText; }

private:
    /// Lengths along the strip, and across it from the tab's top towards the pane. The tab's base runs from
    /// bottomStart to bottomEnd, its top from topStart to topEnd.
    struct Shape {
        int length = 0;
        int depth = 0;
        int baseTop = 0;
        int bottomStart = 0;
        int topStart = 0;
        int topEnd = 0;
        int bottomEnd = 0;
    };

    void OnSize() override { UpdateShape(); }
    /// Cuts the window to the outline of its tab and base.
    void UpdateShape();
    void Draw(DeviceContext& context) override;
    void OnMouseEnter() override { InvalidateAll(); }
    void OnMouseLeave() override;
    void OnLButtonDown(POINT) override { SetCapture(Handle()); }
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnLButtonUp(POINT point) override;

    Shape Measure() const;
    POINT ToClient(int along, int across) const;
    std::vector<POINT> Outline() const;
    void DrawCaption(HDC dc, const Shape& shape, int centre) const;

    PaneToggleOptions options_;
    bool open_ = false;
};

}  // namespace vesk
