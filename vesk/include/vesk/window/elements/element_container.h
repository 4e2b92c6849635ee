#pragma once

#include <memory>
#include <vector>

#include "vesk/window/elements/painted_element.h"

namespace vesk {

/// An element that owns others. Later children lie on top of earlier ones.
class ElementContainer : public PaintedElement {
public:
    ~ElementContainer() override;

    /// `page.Add<PaintedLink>(HelpId, L"Handleiding")`; the arguments after the id go to the constructor.
    template <typename Element, typename... Arguments>
    Element& Add(ItemId id, Arguments&&... arguments) {
        const auto element = std::make_shared<Element>(std::forward<Arguments>(arguments)...);
        Adopt(element, id);
        return *element;
    }
    // A child that is handling an event lives on until it has returned.
    void Remove(PaintedElement& child);
    void ClearChildren();
    void BringToFront(PaintedElement& child);

    const std::vector<std::shared_ptr<PaintedElement>>& Children() const { return children_; }
    /// Searches all levels; null when there is no such element of that kind.
    template <typename Element = PaintedElement>
    Element* FindById(ItemId id) const {
        return dynamic_cast<Element*>(FindDescendant(id));
    }
    /// The topmost visible child under the point, or else the nearest within half a character.
    PaintedElement* ChildAt(PointF point);

    /// Unclipped children may draw outside their bounds.
    void SetClipChildren(bool clip) { clipChildren_ = clip; }
    /// Points a balloon at an element, after scrolling it into view.
    void ShowBalloonAtChild(ItemId id, const WideString& text);

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;
    void SetBounds(const RectF& bounds) override;
    void SetEnabled(bool enabled) override;
    void InvalidateRect(const RectF& rect) override;
    /// Passes a descendant's Notify on towards the host.
    virtual void OnChildNotify(ItemId id, int code);

protected:
    /// Called when the size has changed.
    virtual void Layout() {}
    /// Makes a descendant visible, if this container can scroll.
    virtual void ScrollIntoView(const PaintedElement&) {}

private:
    void Adopt(const std::shared_ptr<PaintedElement>& child, ItemId id);
    PaintedElement* FindDescendant(ItemId id) const;
    PaintedElement* ChildContaining(PointF point) const;
    static bool Deliver(PaintedElement* child, const ElementEvent& event);
    bool TrackHover(const ElementEvent& move);
    void EndHover();

    std::vector<std::shared_ptr<PaintedElement>> children_;
    ElementHandle hoveredChild_;
    bool clipChildren_ = true;
};

}  // namespace vesk
