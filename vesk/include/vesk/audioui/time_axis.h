#pragma once

#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// A ruler in seconds along the note view, with ticks every half second. The owner hears of the time under the
/// pointer and can be asked to hide it.
class TimeAxis final : public PaintedControl {
public:
    /// The labels use this face, the score's text font.
    explicit TimeAxis(WideString fontFace) : fontFace_(std::move(fontFace)) {}

    /// Time runs from the bottom up when vertical, else from left to right.
    void SetVertical(bool vertical);
    void SetStart(double seconds);
    /// Nothing is drawn while the span is 0.
    void SetSpan(double seconds);
    double Start() const { return start_; }
    double Span() const { return span_; }
    /// The pixel of a time along the ruler.
    int TimeToPixel(double seconds) const;
    /// The pixel of a time counted from time 0, before the start is taken off.
    int Origin(double seconds) const;
    double PixelToTime(POINT point) const;

protected:
    void Draw(DeviceContext& dc) override;
    void OnSize() override;
    void OnMouseEnter() override;
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnRButtonDown(POINT point) override;
    void OnCommand(int id, int notification) override;

private:
    int Length() const { return vertical_ ? Height() : Width(); }

    WideString fontFace_;
    UniqueFont font_;
    bool vertical_ = false;
    double start_ = 0;
    double span_ = 0;
    double tick_ = 0.5;
};

}  // namespace vesk
