#pragma once

#include <memory>
#include <optional>

#include "score/engrave/scene/hit_probe.h"
#include "score/engrave/scene/painter.h"
#include "score/model/base/layout_object_list.h"
#include "vesk/graphics/owned_tree_node.h"

namespace varnelo {

class ElementObject;
class Event;
class LayoutObject;

/// The view that shows a scene; give it to the root with SetOwnerRecursive. A scene without one shows everything.
class LayoutObjectOwner {
public:
    /// The object's SceneRect must be painted again. The object may be on its way out: ask it nothing else.
    virtual void OnTreeChanged(LayoutObject& object) = 0;
    /// For an owner that keeps pointers to objects. Not called when the whole scene goes.
    virtual void OnObjectDestroyed(const LayoutObject&) {}

    // The voice is -1 for an event that is in none.
    virtual bool IsVoiceShown(int /*voice*/) const { return true; }
    virtual bool IsVoiceEditable(int voice) const { return IsVoiceShown(voice); }
    /// Hides every voice, the bar lines and the octave and pedal lines.
    virtual bool ShowsOnlyText() const { return false; }
    /// Playback has the event sounding now, which shows in the colour of its voice.
    virtual bool IsSounding(const Event&) const { return false; }

protected:
    ~LayoutObjectOwner() = default;
};

/// The user's settings that drawing depends on, read once for a whole pass.
struct DrawSettings {
    /// Print, files and films show the score without the editor's warnings.
    static DrawSettings For(const Canvas& canvas);

    /// For notes that their instrument cannot play; without one they are not marked.
    std::optional<Color> outOfRangeColour;
};

enum class ChildOrder { First, Last };

/// A node of a scene: a positioned thing that draws itself. This class alone is a group, such as the root of a scene.
///
/// Positions are millimetres in the scene; rectangles are millimetres from the object's position. An object lives until
/// its parent or the list of its record lets go of it, and then leaves the other by itself.
class LayoutObject : public LayoutNode, public OwnedTreeNode<LayoutObject, LayoutObjectOwner> {
public:
    ~LayoutObject() override;

    // Building

    /// The child's position is taken as relative to this object.
    template <class Child>
    Child& AppendChild(std::unique_ptr<Child> child) {
        InvalidateBounds();
        return OwnedTreeNode::AppendChild(std::move(child));
    }
    template <class Child>
    Child& PrependChild(std::unique_ptr<Child> child) {
        InvalidateBounds();
        return OwnedTreeNode::PrependChild(std::move(child));
    }
    void RemoveChild(LayoutObject& child);
    /// Gives an object that has a parent another one. It stays where it is in the scene.
    void MoveUnder(LayoutObject& parent, ChildOrder order);

    /// Puts the object at a position in the scene, has it take its shape from its record, tells the owner about the old
    /// and the new area and clears `stale`. The children stay where they are.
    void Place(PointF position);
    /// Makes the whole subtree stale.
    void Mark() override;

    // Geometry

    /// What the object itself draws; empty for a group.
    const RectF& GetRect() const { return rect_; }
    RectF SceneRect() const { return rect_.OffsetCopy(x, y); }
    bool MeetsRect(const RectF& sceneRect) const { return SceneRect().Intersects(sceneRect); }
    /// What the whole subtree draws.
    const RectF& Bounds() const;
    /// Visits only the branches that changed. Bounds does this when needed; call it after a build so that drawing
    /// changes nothing.
    void UpdateBounds() const;

    // In what follows, the transform takes the object's position to its place on the canvas or screen.

    /// Draws what meets the clip rectangle, children over their parents, without entering other branches.
    void DrawTree(Canvas& canvas, const Matrix4& transform, const RectF& clip) const;
    /// Without the children.
    void Draw(Canvas& canvas, const Matrix4& transform) const;
    /// The topmost object at the point that may be picked.
    ElementObject* HitTest(PointF point, const Matrix4& transform);

    virtual Color GetColour(const DrawSettings&) const { return colors::Black; }
    /// The event whose voice decides whether the object is shown; null for an object of no voice.
    virtual Event* GetEvent() const { return nullptr; }
    /// Null for an object that cannot be picked.
    virtual ElementObject* AsElement() { return nullptr; }

protected:
    /// Takes the shape from the record, and calls SetRect.
    virtual void Layout() {}
    /// Painter and probe work in the unit that was given to SetRect, from the object's position.
    virtual void Paint(const Painter&) const {}
    virtual bool IsHit(const HitProbe&) const { return false; }
    virtual bool IsShown() const;

    /// The unit is in millimetres; for most objects it is the staff size.
    void SetRect(const RectF& rect, float unit);
    RectF RectInUnits() const { return Scaled(rect_, 1 / unit_); }
    bool OwnerShowsOnlyText() const { return GetOwner() && GetOwner()->ShowsOnlyText(); }

private:
    struct DrawPass;

    void DrawBranch(const DrawPass& pass, const Matrix4& transform) const;
    void DrawSelf(Canvas& canvas, const Matrix4& transform, const DrawSettings& settings) const;
    Matrix4 TransformOf(const LayoutObject& child, Matrix4 transform) const;
    void InvalidateBounds();

    RectF rect_;
    mutable RectF bounds_;
    float unit_ = 1;
    /// When false it is false for every ancestor too.
    mutable bool boundsValid_ = false;
};

/// A group that takes up a rectangle whatever it holds.
class FixedRectContainer : public LayoutObject {
public:
    void SetFixedRect(const RectF& rect) { SetRect(rect, 1); }
};

/// The object that a record's list has in the scene of that root.
inline LayoutObject* FindObject(const LayoutObject& root, const LayoutObjectList& list) {
    return static_cast<LayoutObject*>(list.FindNode(&root));
}

/// Enters a new, stale object in a record's list and hangs it under the parent, or without one under the root. A later
/// child is drawn over an earlier one.
LayoutObject& AddObject(LayoutObject& root, LayoutObjectList& list, LayoutObject* parent,
                        std::unique_ptr<LayoutObject> object, ChildOrder order);

}  // namespace varnelo
