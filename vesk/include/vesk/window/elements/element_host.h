#pragma once

#include <memory>

#include "vesk/window/accessibility.h"
#include "vesk/window/dialog.h"
#include "vesk/window/elements/element_container.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/tooltips.h"

namespace vesk {

/// The root of a tree of painted elements, and the child window that shows it. Create it before adding elements: they
/// take their font size from its owner.
class PaintedElementHost : public ElementContainer {
public:
    PaintedElementHost();
    ~PaintedElementHost() override;

    void Create(Window& owner, ItemId controlId);
    /// Takes over an existing item of the painted-control class.
    void Bind(Window& owner, ItemId controlId);
    PaintedControl& Control() const;

    void SetClearTypeText(bool clearType) { clearType_ = clearType; }
    /// Whether the focused element draws a dotted frame.
    bool ShowsFocusCues() const { return focusCues_; }
    void SetFocusCues(bool show) { Change(focusCues_, show); }

    /// Keyboard events go to this element, however deep it lies. Null takes the focus from all.
    void SetFocusedElement(PaintedElement* element);
    std::shared_ptr<PaintedElement> FocusedElement() { return IfStillHere(focus_); }
    bool Capture(PaintedElement& element);
    void EndCapture();
    std::shared_ptr<PaintedElement> CapturingElement() { return IfStillHere(capture_); }

    void ShowBalloon(const WideString& text, PointF point);
    void HideBalloon() { balloon_.Hide(); }
    /// The tooltip on show, if any.
    const WideString& TooltipText() const { return tooltip_.Text(); }
    /// Moves pixels that are on the screen, and repaints what that uncovers.
    void ScrollRect(const RectF& rect, int dx, int dy);

    // For the containers.
    void OnHoverChanged(const PaintedElement* element);
    void OnElementsRemoved();
    /// A screen reader hears the new name of the element under the pointer or with the focus.
    void OnAccessibleNameChanged(const PaintedElement& element);

    PaintedElementHost* Host() override { return this; }
    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;
    /// Moves the window; Bounds itself always starts at (0, 0).
    void SetBounds(const RectF& bounds) override;
    void InvalidateRect(const RectF& rect) override;
    void OnChildNotify(ItemId id, int code) override;

protected:
    /// Passes a keyboard event to the focused element.
    virtual bool HandleKeyEvent(const ElementEvent& event);

private:
    class Surface;

    std::shared_ptr<PaintedElement> IfStillHere(const ElementHandle& handle);
    void OnCaptureLost();
    /// The window's accessible name becomes the element's.
    void NameAfter(const PaintedElement& element);

    ElementHandle focus_;
    ElementHandle capture_;
    std::weak_ptr<const PaintedElement> named_;
    bool clearType_ = true;
    bool focusCues_ = false;
    AccessibilityProxy accessibility_;
    Balloon balloon_;
    TrackingTip tooltip_;
    Timer tooltipTimer_;
    std::unique_ptr<Surface> surface_;
};

/// A dialog whose whole client area is a tree of painted elements.
class PaintedHostDialog : public Dialog {
public:
    ~PaintedHostDialog() override { DestroyHwnd(); }

    PaintedElementHost& Elements() { return root_; }

    /// Creates the root; an override calls this first.
    void OnInit() override;
    void OnDestroy() override { root_.ClearChildren(); }
    void LayoutAt(const ItemRect& area) override;

private:
    PaintedElementHost root_;
};

/// Places a painted element from a layout whose coordinates are those of the element's parent.
class ElementLayoutItem : public LayoutNode {
public:
    ElementLayoutItem(PaintedElement& element, const LayoutSizing& initial)
        : LayoutNode(initial), element_(element.weak_from_this()), id_(element.Id()) {}

    void Place(const ItemRect& rect) override;
    void ShowItems(bool show) override;
    bool IsVisible() const override;
    ItemId GetId() const override { return id_; }

private:
    ElementHandle element_;
    ItemId id_;
};

/// Adds the element to the current row.
LayoutBox& AddElementItem(LayoutBox& box, PaintedElement& element, const LayoutSizing& sizing);
/// Gives the element a row of its own, and all the width there is.
LayoutBox& AddElementRow(LayoutBox& box, PaintedElement& element, int minWidth, int height);

}  // namespace vesk
