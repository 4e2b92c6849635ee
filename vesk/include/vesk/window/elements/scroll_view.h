#pragma once

#include <functional>

#include "vesk/window/elements/element_container.h"
#include "vesk/window/timer.h"

namespace vesk {

enum class ScrollAxis { Vertical, Horizontal };

/// A flat scroll bar. Its length is that of the view it scrolls; its offset is 0 or negative.
class PaintedScrollBar : public PaintedElement {
public:
    enum class Part { None, BackArrow, PageBack, Thumb, PageForward, ForwardArrow };

    /// The width of a bar and the length of an arrow.
    static constexpr float ThicknessColumns = 3;

    /// `scrollTo` gets the offset that the user asks for, not yet clamped.
    PaintedScrollBar(ScrollAxis axis, std::function<void(int offset)> scrollTo);

    void SetState(float contentLength, int offset);
    RectF PartRect(Part part) const;

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;

protected:
    void OnCreated() override;

private:
    float Along(PointF point) const { return axis_ == ScrollAxis::Vertical ? point.y : point.x; }
    PointF Oriented(float along, float across) const;
    float Length() const { return Along(LocalBounds().BottomRight()); }
    float Overflow() const;
    float ThumbLength() const;
    float Travel() const;
    Part PartAt(PointF point) const;
    void OnButtonDown(PointF point);
    void RepeatArrow(std::chrono::milliseconds delay);
    /// Drags a grabbed thumb, and lights the part under the mouse.
    void OnMouseMove(PointF point);
    void EndPress();
    Color PartColor(Part part, const Color& atRest) const;
    void PaintArrow(GraphicsContext& context, Part arrow, bool usable) const;

    ScrollAxis axis_;
    std::function<void(int)> scrollTo_;
    float arrowLength_ = 0;
    float contentLength_ = 0;
    int offset_ = 0;
    Part hot_ = Part::None;
    Part pressed_ = Part::None;
    /// How far into the thumb it was grabbed.
    float grip_ = 0;
    Timer repeat_;
};

/// Shows part of a larger plane, with bars when they are needed. Put the elements in Content, then call
/// UpdateScrollBars. Using a bar notifies with that bar's code.
class PaintedScrollView : public ElementContainer {
public:
    enum Notification { ScrolledVertically = 1, ScrolledHorizontally = 2 };

    ElementContainer& Content() { return *content_; }
    /// Room below the lowest element.
    void SetVerticalScrollEnabled(bool enabled) { verticalEnabled_ = enabled; }
    /// Offers the wheel to the element under the mouse first.
    void SetWheelToChildrenFirst(bool first) { wheelToChildren_ = first; }

    /// Takes the size of the content from its visible elements.
    void UpdateScrollBars();
    void UpdateScrollBarsForSize(SizeF contentSize);
    /// The view without its bars, in its own coordinates.
    RectF VisibleRect() const;
    PaintedScrollBar& Bar(ScrollAxis axis) { return axis == ScrollAxis::Vertical ? *verticalBar_ : *horizontalBar_; }

    // Where the content lies: 0 shows its start, and it goes negative from there.
    int GetScrollX() const { return static_cast<int>(content_->Bounds().left); }
    int GetScrollY() const { return static_cast<int>(content_->Bounds().top); }
    void ScrollTo(int x, int y);

    void ScrollIntoView(const PaintedElement& element) override;
    bool HandleEvent(const ElementEvent& event) override;

protected:
    void OnCreated() override;
    void Layout() override { UpdateScrollBars(); }

private:
    struct NeededBars {
        bool vertical;
        bool horizontal;
    };

    /// The visible elements, with the bottom margin below them.
    SizeF ComputeContentExtent() const;
    /// Each bar takes room, which may call for the other.
    NeededBars ComputeNeededBars() const;
    void PlaceBars();

    ElementContainer* content_ = nullptr;
    PaintedScrollBar* verticalBar_ = nullptr;
    PaintedScrollBar* horizontalBar_ = nullptr;
    PaintedElement* corner_ = nullptr;
    SizeF extent_;
    float barThickness_ = 0;
    bool verticalEnabled_ = true;
    bool wheelToChildren_ = false;
};

}  // namespace vesk
