/*
 * Sizes and places groups of layout nodes: children wrapped into lines, children laid over one
 * another, a choice between two contents, and wrappers round a single content. MeasureNode runs
 * first and fills sizing and the threshold, the next lower size class at which the result would
 * change. SetWidth then settles the heights for a known width, and Place hands out rectangles from
 * what the two earlier passes left behind. Excluded children of a list take no part in these
 * passes.
 */
#include "vesk/window/layout/layout_containers.h"

#include <algorithm>

namespace vesk {
namespace {

/// The part of the spare room that a weight earns.
int Share(int spare, int weight, int totalWeight) {
    // Missing room earns nothing, so a node is not squeezed below its minimum here. The product is
    // formed in 64 bits to avoid overflow, and the division rounds down: 100 spare pixels among
    // three equal weights give 33 each, and one pixel stays unused.
    if (spare <= 0 || !Stretches(weight) || !Stretches(totalWeight)) return 0;
    return static_cast<int>(int64_t{spare} * weight / totalWeight);
}

}  // namespace

std::vector<LayoutNode*> LayoutList::IncludedChildren() const {
    std::vector<LayoutNode*> included;
    for (const auto& child : children_) {
        if (child->IsIncluded()) included.push_back(child.get());
    }
    return included;
}

void LayoutList::MeasureNode(SizeClass sizeClass) {
    ResetThreshold(sizeClass);
    sizing.minWidth = sizing.minHeight = 0;
    for (LayoutNode* child : IncludedChildren()) {
        child->MeasureNode(sizeClass);
        OfferThreshold(child->Threshold());
        sizing.minWidth = std::max(sizing.minWidth, child->sizing.minWidth);
        sizing.minHeight = std::max(sizing.minHeight, child->sizing.minHeight);
    }
}

// Excluded children are passed over, so showing the list does not bring them back.
void LayoutList::ShowItems(bool show) {
    for (LayoutNode* child : IncludedChildren()) child->ShowItems(show);
}

bool LayoutList::IsVisible() const {
    return std::ranges::any_of(children_, &LayoutNode::IsVisible);
}

// Excluded children are visited too, so a search by id still finds them.
void LayoutList::ForEachChild(const std::function<void(LayoutNode&)>& visit) {
    for (const auto& child : children_) visit(*child);
}

LayoutFlowBox::LayoutFlowBox(int horizontalGap, int verticalGap)
    : LayoutList({.horizontalWeight = Stretch}), horizontalGap_(horizontalGap), verticalGap_(verticalGap) {}

void LayoutFlowBox::SetWidth(int width) {
    lines_.clear();
    for (LayoutNode* child : IncludedChildren()) {
        // This can change the child's minimum width, as it does for a nested flow box, so the
        // sizes are read afterwards.
        child->SetWidth(width);
        const LayoutSizing& needed = child->sizing;
        // A child that exactly fills the line stays on it: at width 200 with a gap of 10, children
        // of 90 and 100 share a line, and a third of 50 starts the next.
        if (lines_.empty() || lines_.back().width + horizontalGap_ + needed.minWidth > width) lines_.emplace_back();
        Line& line = lines_.back();
        line.width += (line.nodes.empty() ? 0 : horizontalGap_) + needed.minWidth;
        line.height = std::max(line.height, needed.minHeight);
        line.horizontalWeight += Stretches(needed.horizontalWeight) ? needed.horizontalWeight : 0;
        line.verticalWeight = std::min(line.verticalWeight, needed.verticalWeight);
        line.nodes.push_back(child);
    }

    sizing.minWidth = 0;
    // Starting one gap short cancels the gap added for the first line: with a gap of 5, heights of
    // 20 and 30 give -5 + 25 + 35 = 55.
    sizing.minHeight = lines_.empty() ? 0 : -verticalGap_;
    for (const Line& line : lines_) {
        sizing.minWidth = std::max(sizing.minWidth, line.width);
        sizing.minHeight += verticalGap_ + line.height;
    }
}

// Relies on the lines and the minimum height from the last SetWidth. The lines hold plain pointers
// to nodes, so a change of children needs another SetWidth first.
void LayoutFlowBox::Place(const ItemRect& rect) {
    int y = rect.y;
    for (const Line& line : lines_) {
        const int height =
            line.height + Share(rect.height - sizing.minHeight, line.verticalWeight, sizing.verticalWeight);
        PlaceLine(line, {rect.x, y, rect.width, height});
        y += height + verticalGap_;
    }
}

void LayoutFlowBox::PlaceLine(const Line& line, const ItemRect& rect) const {
    int x = rect.x;
    for (LayoutNode* node : line.nodes) {
        const LayoutSizing& needed = node->sizing;
        const int width =
            needed.minWidth + Share(rect.width - line.width, needed.horizontalWeight, line.horizontalWeight);
        node->Place(needed.FitInto({x, rect.y, width, rect.height}));
        // Moves on by the whole cell, even where FitInto gave the node less of it.
        x += width + horizontalGap_;
    }
}

void OverlayNode::SetWidth(int width) {
    sizing.minHeight = 0;
    for (LayoutNode* child : IncludedChildren()) {
        child->SetWidth(width);
        sizing.minHeight = std::max(sizing.minHeight, child->sizing.minHeight);
    }
}

void OverlayNode::Place(const ItemRect& rect) {
    for (LayoutNode* child : IncludedChildren()) child->Place(rect);
}

void LayoutAlternative::MeasureNode(SizeClass sizeClass) {
    ResetThreshold(sizeClass);
    chosen_ = sizeClass <= choiceThreshold_ ? &narrow_ : &wide_;
    chosen_->MeasureNode(sizeClass);
    AdoptMeasurement(*chosen_);
    OfferThreshold(chosen_->Threshold());
    // Has an effect only while the wide content is chosen; otherwise this value is not below the
    // measured class and is dropped.
    OfferThreshold(choiceThreshold_);
}

void LayoutAlternative::SetWidth(int width) {
    chosen_->SetWidth(width);
    AdoptMeasurement(*chosen_);
}

void LayoutAlternative::Place(const ItemRect& rect) {
    // Items are switched only when the choice differs from the one last placed.
    if (std::exchange(applied_, chosen_) != chosen_) ShowItems(true);
    chosen_->Place(rect);
}

void LayoutAlternative::ShowItems(bool show) {
    // In this order, because an item may be in both.
    (chosen_ == &wide_ ? narrow_ : wide_).ShowItems(false);
    chosen_->ShowItems(show);
}

void LayoutAlternative::ForEachChild(const std::function<void(LayoutNode&)>& visit) {
    visit(wide_);
    visit(narrow_);
}

void LayoutWrapper::MeasureNode(SizeClass sizeClass) {
    ResetThreshold(sizeClass);
    content_.MeasureNode(sizeClass);
    OfferThreshold(content_.Threshold());
    AdoptMeasurement(content_);
    // The wrapper's own minimum replaces that of the content, even if it is smaller.
    sizing.minWidth = ownMinWidth_.value_or(sizing.minWidth);
    sizing.minHeight = ownMinHeight_.value_or(sizing.minHeight);
}

void LayoutWrapper::SetWidth(int width) {
    content_.SetWidth(width);
    sizing.minHeight = ownMinHeight_.value_or(content_.sizing.minHeight);
}

void LayoutSizeRange::MeasureNode(SizeClass sizeClass) {
    // Open below and closed above: a range from 0.6 to 1.0 leaves out 0.6 and takes in 1.0.
    active_ = lower_ < sizeClass && sizeClass <= upper_;
    if (active_) {
        LayoutWrapper::MeasureNode(sizeClass);
        // Must follow the wrapper's measuring, which resets the threshold. At lower_ the content
        // would drop out.
        OfferThreshold(lower_);
    } else {
        ResetThreshold(sizeClass);
        // Above the range, the content would come back at upper_.
        OfferThreshold(upper_);
        MeasureAsAbsent();
    }
}

void LayoutSizeRange::SetWidth(int width) {
    if (active_) LayoutWrapper::SetWidth(width);
}

void LayoutSizeRange::Place(const ItemRect& rect) {
    // True only if the state has flipped since the last Place: concealed and now active, or not
    // concealed and now inactive.
    if (std::exchange(concealed_, !active_) == active_) ShowItems(true);
    if (active_) LayoutWrapper::Place(rect);
}

}  // namespace vesk
