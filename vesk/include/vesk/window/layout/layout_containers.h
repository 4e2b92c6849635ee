#pragma once

#include <memory>
#include <vector>

#include "vesk/window/layout/layout_box.h"

// Containers beside the grid. Add one with `box.Add<LayoutAlternative>(box.Owner(), 0.6)`.

namespace vesk {

/// A container with a plain list of children.
class LayoutList : public LayoutNode {
public:
    using LayoutNode::LayoutNode;

    template <typename Node, typename... Arguments>
    Node& Add(Arguments&&... arguments) {
        children_.push_back(std::make_unique<Node>(std::forward<Arguments>(arguments)...));
        return static_cast<Node&>(*children_.back());
    }

    /// The minimum size is that of the largest child.
    void MeasureNode(SizeClass sizeClass) override;
    void ShowItems(bool show) override;
    bool IsVisible() const override;
    void ForEachChild(const std::function<void(LayoutNode&)>& visit) override;

protected:
    std::vector<LayoutNode*> IncludedChildren() const;

private:
    std::vector<std::unique_ptr<LayoutNode>> children_;
};

/// Lays its children from left to right and wraps them into lines.
class LayoutFlowBox : public LayoutList {
public:
    LayoutFlowBox(int horizontalGap, int verticalGap);

    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;

private:
    struct Line {
        std::vector<LayoutNode*> nodes;
        int width = 0;
        int height = 0;
        int horizontalWeight = 0;
        int verticalWeight = Unbounded;
    };

    void PlaceLine(const Line& line, const ItemRect& rect) const;

    int horizontalGap_;
    int verticalGap_;
    std::vector<Line> lines_;
};

/// Lays all its children over one another, like the pages of a tab control.
class OverlayNode : public LayoutList {
public:
    OverlayNode() : LayoutList({.horizontalWeight = Stretch, .verticalWeight = Stretch}) {}

    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;
};

/// Two arrangements, the narrow one for size classes up to the threshold. They may share items.
class LayoutAlternative : public LayoutNode {
public:
    LayoutAlternative(const DialogItems& owner, SizeClass threshold)
        : LayoutNode(FillingCell), wide_(owner), narrow_(owner), choiceThreshold_(threshold) {}

    LayoutBox& Wide() { return wide_; }
    LayoutBox& Narrow() { return narrow_; }

    void MeasureNode(SizeClass sizeClass) override;
    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;
    void ShowItems(bool show) override;
    bool IsVisible() const override { return chosen_->IsVisible(); }
    void ForEachChild(const std::function<void(LayoutNode&)>& visit) override;

private:
    LayoutBox wide_;
    LayoutBox narrow_;
    SizeClass choiceThreshold_;
    LayoutBox* chosen_ = &wide_;
    /// The arrangement whose items are on show.
    LayoutBox* applied_ = nullptr;
};

/// One box, whose minimum size can be overruled.
class LayoutWrapper : public LayoutNode {
public:
    explicit LayoutWrapper(const DialogItems& owner) : LayoutNode(FillingCell), content_(owner) {}

    LayoutBox& Content() { return content_; }
    void KeepMinWidth(int width) { ownMinWidth_ = width; }
    void KeepMinHeight(int height) { ownMinHeight_ = height; }

    void MeasureNode(SizeClass sizeClass) override;
    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override { content_.Place(content_.sizing.FitInto(rect)); }
    void ShowItems(bool show) override { content_.ShowItems(show); }
    bool IsVisible() const override { return content_.IsVisible(); }
    void ForEachChild(const std::function<void(LayoutNode&)>& visit) override { visit(content_); }

private:
    LayoutBox content_;
    std::optional<int> ownMinWidth_;
    std::optional<int> ownMinHeight_;
};

/// Shows its content only for size classes above `lower`, up to and including `upper`.
class LayoutSizeRange : public LayoutWrapper {
public:
    LayoutSizeRange(const DialogItems& owner, SizeClass upper, SizeClass lower)
        : LayoutWrapper(owner), upper_(upper), lower_(lower) {}

    void MeasureNode(SizeClass sizeClass) override;
    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;
    void ShowItems(bool show) override { LayoutWrapper::ShowItems(show && active_); }

private:
    SizeClass upper_;
    SizeClass lower_;
    bool active_ = false;
    bool concealed_ = false;
};

}  // namespace vesk
