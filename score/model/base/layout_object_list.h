#pragma once

#include <memory>
#include <vector>

#include "score/model/base/records.h"

namespace varnelo {

/// Identifies a scene: the address of its root object. One score can be shown in several scenes at once.
using SceneKey = const void*;

class LayoutObjectList;

/// What stands for a record in one scene. The model only marks and frees these; the engraver derives from it.
class LayoutNode : Pinned {
public:
    virtual ~LayoutNode() = default;

    /// Asks for the node to be placed again. An override passes this on to whatever hangs under the node.
    virtual void Mark() { stale = true; }

    SceneKey Scene() const { return scene_; }
    /// The list that owns the node. Null before it is added, and already null while the list destroys it.
    LayoutObjectList* List() const { return list_; }

    /// Cleared by the scene build once it has placed the node.
    bool stale = true;

private:
    friend class LayoutObjectList;

    SceneKey scene_ = nullptr;
    LayoutObjectList* list_ = nullptr;
    std::unique_ptr<LayoutNode> next_;
};

/// The nodes of one drawn part of a record, at most one for each scene.
class LayoutObjectList {
public:
    LayoutObjectList() = default;
    LayoutObjectList(LayoutObjectList&& other) noexcept;
    LayoutObjectList& operator=(LayoutObjectList&& other) noexcept;
    ~LayoutObjectList() { Free(); }

    bool IsEmpty() const { return !head_; }
    LayoutNode* FindNode(SceneKey scene) const;
    LayoutNode& Add(SceneKey scene, std::unique_ptr<LayoutNode> node);
    /// Null when the node is not in this list.
    std::unique_ptr<LayoutNode> Take(const LayoutNode& node);

    void MarkAll() const;
    /// Destroys the nodes of every scene. A node's destructor may free other lists.
    void Free();

private:
    std::unique_ptr<LayoutNode> head_;
};

/// The laid-out form of a marking that may run over several systems.
class SegmentedLayout {
public:
    void MarkLayout() const;
    void FreeLayout();

    /// One list for each system that the marking touches.
    std::vector<LayoutObjectList> segments;
};

/// One end of a segment of a slur, note link or volta bracket, in staff units from the origin of its system.
struct LinkAnchor {
    System* system = nullptr;
    float x = 0;
    float y = 0;
    float offsetX = 0;  ///< Dragged by the user; layout keeps it.
    float offsetY = 0;
    float curveT = 0;  ///< Control point: the fraction along the chord...
    float curveH = 0;  ///< ...and the distance across it.
};

}  // namespace varnelo
