#include "score/model/base/layout_object_list.h"

#include <utility>

namespace varnelo {

LayoutObjectList::LayoutObjectList(LayoutObjectList&& other) noexcept {
    *this = std::move(other);
}

LayoutObjectList& LayoutObjectList::operator=(LayoutObjectList&& other) noexcept {
    if (this == &other) return *this;
    Free();
    head_ = std::move(other.head_);
    for (LayoutNode* node = head_.get(); node; node = node->next_.get()) node->list_ = this;
    return *this;
}

LayoutNode* LayoutObjectList::FindNode(SceneKey scene) const {
    LayoutNode* node = head_.get();
    while (node && node->scene_ != scene) node = node->next_.get();
    return node;
}

LayoutNode& LayoutObjectList::Add(SceneKey scene, std::unique_ptr<LayoutNode> node) {
    node->scene_ = scene;
    node->list_ = this;
    node->next_ = std::move(head_);
    head_ = std::move(node);
    return *head_;
}

std::unique_ptr<LayoutNode> LayoutObjectList::Take(const LayoutNode& node) {
    std::unique_ptr<LayoutNode>* slot = &head_;
    while (*slot && slot->get() != &node) slot = &(*slot)->next_;
    std::unique_ptr<LayoutNode> taken = std::move(*slot);
    if (taken) {
        *slot = std::move(taken->next_);
        taken->list_ = nullptr;
    }
    return taken;
}

void LayoutObjectList::MarkAll() const {
    for (LayoutNode* node = head_.get(); node; node = node->next_.get()) node->Mark();
}

void LayoutObjectList::Free() {
    // One by one, so that the list is whole whenever a destructor looks at it.
    while (head_) Take(*head_);
}

void SegmentedLayout::MarkLayout() const {
    for (const LayoutObjectList& segment : segments) segment.MarkAll();
}

void SegmentedLayout::FreeLayout() {
    for (LayoutObjectList& segment : segments) segment.Free();
}

}  // namespace varnelo
