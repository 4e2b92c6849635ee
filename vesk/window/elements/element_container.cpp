#include "vesk/window/elements/element_container.h"

#include <algorithm>
#include <ranges>

#include "vesk/window/elements/element_host.h"

namespace vesk {
namespace {

using Kind = ElementEvent::Kind;

float DistanceTo(const RectF& rect, PointF point) {
    return PointF{std::max({point.x - rect.right, rect.left - point.x, 0.0f}),
                  std::max({point.y - rect.bottom, rect.top - point.y, 0.0f})}
        .Length();
}

auto Is(const PaintedElement& element) {
    return [&element](const auto& child) { return child.get() == &element; };
}

}  // namespace

ElementContainer::~ElementContainer() {
    for (const auto& child : children_) child->parent_ = nullptr;
}

void ElementContainer::Adopt(const std::shared_ptr<PaintedElement>& child, ItemId id) {
    child->parent_ = this;
    child->id_ = id;
    children_.push_back(child);
    child->OnCreated();
}

void ElementContainer::Remove(PaintedElement& child) {
    if (child.parent_ != this) return;
    child.Invalidate();
    child.parent_ = nullptr;
    std::erase_if(children_, Is(child));
    if (Host()) Host()->OnElementsRemoved();
}

void ElementContainer::ClearChildren() {
    while (!children_.empty()) Remove(*children_.back());
}

void ElementContainer::BringToFront(PaintedElement& child) {
    std::ranges::stable_partition(children_, std::not_fn(Is(child)));
    child.Invalidate();
}

PaintedElement* ElementContainer::FindDescendant(ItemId id) const {
    for (const auto& child : children_) {
        if (child->Id() == id) return child.get();
        const auto* const container = dynamic_cast<const ElementContainer*>(child.get());
        if (PaintedElement* const found = container ? container->FindDescendant(id) : nullptr) return found;
    }
    return nullptr;
}

PaintedElement* ElementContainer::ChildContaining(PointF point) const {
    for (const auto& child : children_ | std::views::reverse) {
        if (child->IsVisible() && child->Bounds().Contains(point)) return child.get();
    }
    return nullptr;
}

PaintedElement* ElementContainer::ChildAt(PointF point) {
    constexpr float ToleranceColumns = 0.5f;
    PaintedElement* nearest = nullptr;
    float least = CharWidthsToPixels(ToleranceColumns);
    for (const auto& child : children_) {
        const float distance = DistanceTo(child->Bounds(), point);
        if (child->IsVisible() && distance <= least) {
            nearest = child.get();
            least = distance;
        }
    }
    return nearest;
}

void ElementContainer::ShowBalloonAtChild(ItemId id, const WideString& text) {
    PaintedElement* const element = FindDescendant(id);
    if (!element || !Host()) return;
    for (ElementContainer* above = element->Parent(); above; above = above->Parent()) above->ScrollIntoView(*element);
    Host()->ShowBalloon(text, element->OriginInHost() + element->LocalBounds().Centre());
}

void ElementContainer::PaintElement(GraphicsContext& context) {
    const ItemRect area = ItemRect::From(context.PaintRect());
    const PointF origin = OriginInHost();
    const RectF dirty = RectF::FromSize(area.x - origin.x, area.y - origin.y, area.width, area.height);
    for (const auto& child : children_) {
        const RectF& bounds = child->Bounds();
        if (!child->IsVisible() || (clipChildren_ && !bounds.Intersects(dirty))) continue;
        const SavedGraphicsState saved(context);
        if (clipChildren_) context.SetClip(bounds);
        context.Translate(bounds.left, bounds.top);
        child->PaintElement(context);
    }
}

bool ElementContainer::Deliver(PaintedElement* child, const ElementEvent& event) {
    return child && child->shared_from_this()->HandleEvent(event.RelativeTo(child->Bounds().TopLeft()));
}

bool ElementContainer::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::MouseMove:
            return TrackHover(event);
        case Kind::MouseLeave:
            EndHover();
            return true;
        case Kind::LeftDown:
        case Kind::LeftUp:
        case Kind::LeftDoubleClick:
        case Kind::RightDown:
        case Kind::RightUp:
        case Kind::Wheel:
        case Kind::HorizontalWheel:
            return Deliver(ChildAt(event.point), event);
        default:
            return false;
    }
}

bool ElementContainer::TrackHover(const ElementEvent& move) {
    if (ChildContaining(move.point) != hoveredChild_.lock().get()) {
        EndHover();
        if (PaintedElement* const entered = ChildContaining(move.point)) {
            hoveredChild_ = entered->weak_from_this();
            entered->hovered_ = true;
            if (Host()) Host()->OnHoverChanged(entered);
            Deliver(entered, {Kind::MouseEnter, move.point});
        }
    }
    return Deliver(hoveredChild_.lock().get(), move);
}

void ElementContainer::EndHover() {
    const auto left = std::exchange(hoveredChild_, {}).lock();
    if (!left) return;
    left->hovered_ = false;
    left->HandleEvent({Kind::MouseLeave});
    if (Host()) Host()->OnHoverChanged(nullptr);
}

void ElementContainer::SetBounds(const RectF& bounds) {
    const bool resized = bounds.Size() != Bounds().Size();
    PaintedElement::SetBounds(bounds);
    if (resized) Layout();
}

void ElementContainer::SetEnabled(bool enabled) {
    PaintedElement::SetEnabled(enabled);
    for (const auto& child : children_) child->SetEnabled(enabled);
}

void ElementContainer::InvalidateRect(const RectF& rect) {
    PaintedElement::InvalidateRect(clipChildren_ ? rect.Intersection(LocalBounds()) : rect);
}

void ElementContainer::OnChildNotify(ItemId id, int code) {
    if (Parent()) Parent()->OnChildNotify(id, code);
}

}  // namespace vesk
