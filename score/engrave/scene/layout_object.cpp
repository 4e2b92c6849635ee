/*
 * Maintains a tree of positioned objects, draws it and finds the object under a point. Changes to
 * shape, position or children invalidate cached bounds up through the ancestors, and Bounds
 * recomputes them when asked. Drawing and hit testing use those bounds to skip whole branches,
 * handing each child a transform shifted by its offset. An object added with AddObject has two
 * holders, its parent and a record's list, and its destructor makes the remaining one let go.
 */
#include "score/engrave/scene/layout_object.h"

#include <tuple>

#include "score/engrave/scene/element_object.h"
#include "score/engrave/scene/range_warning_settings.h"
#include "score/model/events/event.h"

namespace varnelo {

DrawSettings DrawSettings::For(const Canvas& canvas) {
    if (canvas.forOutput || !setting::ShowOutOfRange.Read()) {
        return {};
    }
    return {Color::FromColorRef(setting::OutOfRangeColour.Read())};
}

struct LayoutObject::DrawPass {
    Canvas& canvas;
    RectF clip;
    DrawSettings settings;
};

LayoutObject::~LayoutObject() {
    // With neither parent nor list this is a root. Clearing the owner first makes the GetOwner()
    // test at the end of each destructor fail, so OnObjectDestroyed is not called for the objects
    // of a scene torn down as a whole.
    if (GetOwner() && !Parent() && !List()) {
        SetOwnerRecursive(nullptr);  // A whole scene goes, perhaps together with its owner.
    }
    // Left to the base class, the children would go after this class's members are gone, while
    // their destructors may still call InvalidateBounds on the parent.
    DestroyChildren();
    // One holder is destroying the object and has let go already. The other must let go without destroying it again.
    if (LayoutObject* parent = Parent()) {
        parent->InvalidateBounds();
        std::ignore = parent->DetachChild(*this).release();
    } else {
        NotifyOwner();
    }
    if (List()) {
        std::ignore = List()->Take(*this).release();
    }
    if (GetOwner()) {
        GetOwner()->OnObjectDestroyed(*this);
    }
}

// Does nothing for an object under another parent. Otherwise the child is destroyed and leaves its
// record's list too, so the caller's reference is dead on return.
void LayoutObject::RemoveChild(LayoutObject& child) {
    if (child.Parent() == this) {
        const std::unique_ptr<LayoutObject> removed(&child);  // Unlinks itself.
    }
}

void LayoutObject::MoveUnder(LayoutObject& parent, ChildOrder order) {
    // Attaching takes x and y as relative to the new parent, so the scene position is saved here
    // and put back at the end. Under a parent at 100, an object at 30 would otherwise end up at
    // 130.
    const PointF position = Position();
    Parent()->InvalidateBounds();
    std::unique_ptr<LayoutObject> self = Parent()->DetachChild(*this);
    order == ChildOrder::First ? parent.PrependChild(std::move(self)) : parent.AppendChild(std::move(self));
    x = position.x;
    y = position.y;
}

void LayoutObject::Place(PointF position) {
    // The old area must be reported before the position and rectangle change, since SceneRect is
    // computed from both.
    if (!rect_.IsEmpty()) {
        NotifyOwner();
    }
    x = position.x;
    y = position.y;
    // The parent's bounds depend on this position even if Layout never calls SetRect, as in a
    // plain group.
    InvalidateBounds();
    Layout();
    if (!rect_.IsEmpty()) {
        NotifyOwner();
    }
    stale = false;
}

void LayoutObject::Mark() {
    stale = true;
    for (LayoutObject& child : Children()) {
        child.Mark();
    }
}

void LayoutObject::SetRect(const RectF& rect, float unit) {
    // RectInUnits divides by unit_, so a unit of zero or less is stored as 1. With unit 7 a
    // rectangle 2 wide is kept as 14, and RectInUnits gives 2 again.
    unit_ = unit > 0 ? unit : 1;
    rect_ = Scaled(rect, unit);
    InvalidateBounds();
}

void LayoutObject::InvalidateBounds() {
    // The walk may end at the first invalid object because its ancestors are invalid already.
    // Adding a child, which may itself be invalid, invalidates the new parent to keep that rule.
    for (LayoutObject* object = this; object && object->boundsValid_; object = object->Parent()) {
        object->boundsValid_ = false;
    }
}

const RectF& LayoutObject::Bounds() const {
    UpdateBounds();
    return bounds_;
}

void LayoutObject::UpdateBounds() const {
    if (boundsValid_) {
        return;
    }
    bounds_ = rect_;
    for (const LayoutObject& child : Children()) {
        bounds_.UnionInPlace(Moved(child.Bounds(), OffsetOf(child)));
    }
    // Set only after every child has validated itself through Bounds, so a valid object has no
    // invalid descendant.
    boundsValid_ = true;
}

Matrix4 LayoutObject::TransformOf(const LayoutObject& child, Matrix4 transform) const {
    // Positions are scene coordinates, so only the difference counts: from a parent at 100 to a
    // child at 130 the shift is 30.
    transform.Translate(child.x - x, child.y - y);
    return transform;
}

void LayoutObject::DrawTree(Canvas& canvas, const Matrix4& transform, const RectF& clip) const {
    DrawBranch({canvas, clip, DrawSettings::For(canvas)}, transform);
}

void LayoutObject::DrawBranch(const DrawPass& pass, const Matrix4& transform) const {
    const auto isVisible = [&](const RectF& rect) {
        return !rect.IsEmpty() && transform.TransformRect(rect).Intersects(pass.clip);
    };
    if (!isVisible(Bounds())) {
        return;
    }
    if (isVisible(rect_)) {
        DrawSelf(pass.canvas, transform, pass.settings);
    }
    for (const LayoutObject& child : Children()) {
        child.DrawBranch(pass, TransformOf(child, transform));
    }
}

void LayoutObject::Draw(Canvas& canvas, const Matrix4& transform) const {
    DrawSelf(canvas, transform, DrawSettings::For(canvas));
}

void LayoutObject::DrawSelf(Canvas& canvas, const Matrix4& transform, const DrawSettings& settings) const {
    if (IsShown()) {
        Paint(Painter(canvas, transform, GetColour(settings)).Scaled(unit_));
    }
}

ElementObject* LayoutObject::HitTest(PointF point, const Matrix4& transform) {
    const HitProbe probe(point, transform);
    if (FirstChild() && probe.IsIn(Bounds())) {
        // Goes from last to first, against the drawing order, so that the object painted on top
        // wins. The object itself comes after its children because it lies beneath them.
        for (LayoutObject* child = LastChild(); child; child = child->PreviousSibling()) {
            if (ElementObject* hit = child->HitTest(point, TransformOf(*child, transform))) {
                return hit;
            }
        }
    }
    ElementObject* element = rect_.IsEmpty() ? nullptr : AsElement();
    // Failing any of these tests returns null, which lets the caller's loop go on to objects
    // underneath.
    return element && IsHit(probe.Scaled(unit_)) && IsShown() && element->IsEditable() ? element : nullptr;
}

bool LayoutObject::IsShown() const {
    const Event* event = GetOwner() ? GetEvent() : nullptr;
    return !event || (!GetOwner()->ShowsOnlyText() && GetOwner()->IsVoiceShown(event->VoiceIndex()));
}

LayoutObject& AddObject(LayoutObject& root, LayoutObjectList& list, LayoutObject* parent,
                        std::unique_ptr<LayoutObject> object, ChildOrder order) {
    LayoutObject& holder = parent ? *parent : root;
    LayoutObject& added =
        order == ChildOrder::First ? holder.PrependChild(std::move(object)) : holder.AppendChild(std::move(object));
    // Entered under the root, not the parent, because FindObject looks objects up by root.
    list.Add(&root, std::unique_ptr<LayoutNode>(&added));  // The second holder; see the destructor.
    return added;
}

}  // namespace varnelo
