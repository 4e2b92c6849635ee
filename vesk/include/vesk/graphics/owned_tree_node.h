#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "vesk/core/geometry.h"

namespace vesk {

/// Is told about every node of a tree that comes, goes or changes.
template <class Node>
class TreeOwner {
public:
    virtual void OnTreeChanged(Node& node) = 0;

protected:
    ~TreeOwner() = default;
};

/// The base of a positioned `Node` that owns its children, in drawing order. Adding and removing take constant time.
template <class Node, class Owner = TreeOwner<Node>>
class OwnedTreeNode {
public:
    /// Walks a list of siblings. The child just visited may be removed.
    class ChildIterator {
    public:
        using value_type = Node;
        using difference_type = std::ptrdiff_t;

        ChildIterator() = default;
        explicit ChildIterator(Node* node) : node_(node), next_(node ? node->NextSibling() : nullptr) {}

        Node& operator*() const { return *node_; }
        ChildIterator& operator++() { return *this = ChildIterator(next_); }
        ChildIterator operator++(int) { return std::exchange(*this, ChildIterator(next_)); }
        bool operator==(const ChildIterator& other) const { return node_ == other.node_; }

    private:
        Node* node_ = nullptr;
        Node* next_ = nullptr;
    };

    struct ChildRange {
        Node* first;
        ChildIterator begin() const { return ChildIterator(first); }
        ChildIterator end() const { return {}; }
    };

    OwnedTreeNode() = default;
    OwnedTreeNode(const OwnedTreeNode&) = delete;
    OwnedTreeNode& operator=(const OwnedTreeNode&) = delete;
    virtual ~OwnedTreeNode() { DestroyChildren(); }

    Node* Parent() const { return static_cast<Node*>(parent_); }
    Node* FirstChild() const { return static_cast<Node*>(first_); }
    Node* LastChild() const { return static_cast<Node*>(last_); }
    Node* NextSibling() const { return static_cast<Node*>(next_); }
    Node* PreviousSibling() const { return static_cast<Node*>(previous_); }
    ChildRange Children() const { return {FirstChild()}; }
    Owner* GetOwner() const { return owner_; }

    PointF Position() const { return {x, y}; }
    PointF OffsetOf(const OwnedTreeNode& child) const { return {child.x - x, child.y - y}; }

    /// The child's position is given relative to this node and becomes absolute. Its subtree gets this node's owner,
    /// who is told.
    template <class Child>
    Child& AppendChild(std::unique_ptr<Child> child) {
        return Adopt(std::move(child), last_, nullptr);
    }
    template <class Child>
    Child& PrependChild(std::unique_ptr<Child> child) {
        return Adopt(std::move(child), nullptr, first_);
    }

    /// Tells the child's owner and hands the child over; null when it is not a child of this node.
    std::unique_ptr<Node> DetachChild(Node& child) {
        OwnedTreeNode& node = child;
        node.NotifyOwner();
        if (node.parent_ != this) {
            return nullptr;
        }
        Unlink(node);
        return std::unique_ptr<Node>(&child);
    }
    void RemoveChild(Node& child) { DetachChild(child); }

    /// Tells nobody.
    void DestroyChildren() {
        while (first_) {
            const std::unique_ptr<OwnedTreeNode> child(first_);
            Unlink(*child);
        }
    }

    void SetOwnerRecursive(Owner* owner) {
        owner_ = owner;
        for (OwnedTreeNode* child = first_; child; child = child->next_) {
            child->SetOwnerRecursive(owner);
        }
    }

    void NotifyOwner() {
        if (owner_) {
            owner_->OnTreeChanged(static_cast<Node&>(*this));
        }
    }

    /// In the coordinates of the root, once the node has a parent.
    float x = 0;
    float y = 0;

private:
    template <class Child>
    Child& Adopt(std::unique_ptr<Child> owned, OwnedTreeNode* previous, OwnedTreeNode* next) {
        Child& child = *owned.release();
        OwnedTreeNode& node = child;
        node.parent_ = this;
        node.previous_ = previous;
        node.next_ = next;
        (previous ? previous->next_ : first_) = &node;
        (next ? next->previous_ : last_) = &node;
        node.x += x;
        node.y += y;
        node.SetOwnerRecursive(owner_);
        node.NotifyOwner();
        return child;
    }

    void Unlink(OwnedTreeNode& node) {
        (node.previous_ ? node.previous_->next_ : first_) = node.next_;
        (node.next_ ? node.next_->previous_ : last_) = node.previous_;
        node.parent_ = nullptr;
        node.previous_ = nullptr;
        node.next_ = nullptr;
    }

    OwnedTreeNode* parent_ = nullptr;
    OwnedTreeNode* first_ = nullptr;
    OwnedTreeNode* last_ = nullptr;
    OwnedTreeNode* previous_ = nullptr;
    OwnedTreeNode* next_ = nullptr;
    Owner* owner_ = nullptr;
};

}  // namespace vesk
