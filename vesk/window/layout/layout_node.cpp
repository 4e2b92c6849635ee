/*
 * Picks a size class for a width, fits nodes into their cells and searches the node tree.
 * FitToWidth drives the sizing: it measures at the given class, steps down through the thresholds
 * that the nodes offer until the minimum width fits, and then sets the width. Placing is left to
 * the caller.
 */
#include "vesk/window/layout/layout_node.h"

#include <algorithm>
#include <utility>

namespace vesk {
namespace {

/// The start and the length of a node along one side of its cell.
std::pair<int, int> FitAlong(int start, int length, int limit, CellAlignment alignment) {
    // For a cell with start 10 and length 100 and a limit of 60, Centre gives {30, 60} and End
    // gives {50, 60}.
    if (limit >= length || alignment == CellAlignment::Fill) return {start, length};
    const int spare = length - limit;
    if (alignment == CellAlignment::Centre) return {start + spare / 2, limit};
    return {alignment == CellAlignment::End ? start + spare : start, limit};
}

void VisitTree(LayoutNode& node, const std::function<void(LayoutNode&)>& visit) {
    visit(node);
    node.ForEachChild([&](LayoutNode& child) { VisitTree(child, visit); });
}

}  // namespace

SizeClass GetSizeClass(int width, int columnWidth) {
    struct Step {
        int mostColumns;
        SizeClass sizeClass;
    };
    constexpr Step Steps[] = {{30, 0.3}, {60, 0.6}, {100, 1.0}, {125, 1.25}, {Unbounded, 1.5}};
    const int columns = columnWidth > 0 ? width / columnWidth : 0;
    // At 8 pixels a column, 807 pixels make 100 whole columns and class 1.0, while 808 make 101
    // and class 1.25. The unbounded last step ensures a match.
    return std::ranges::find_if(Steps, [&](const Step& step) { return columns <= step.mostColumns; })->sizeClass;
}

ItemRect LayoutSizing::FitInto(const ItemRect& cell) const {
    const auto [x, width] = FitAlong(cell.x, cell.width, WidthLimit(), horizontalAlignment);
    const auto [y, height] = FitAlong(cell.y, cell.height, HeightLimit(), verticalAlignment);
    return {x, y, width, height};
}

void LayoutNode::FitToWidth(SizeClass sizeClass, int width) {
    MeasureNode(sizeClass);
    // Each round moves to a strictly lower class, so the loop ends. If no lower threshold is left,
    // the width is set even though the content is too wide.
    while (sizing.minWidth > width && threshold_ < sizeClass) {
        sizeClass = threshold_;
        MeasureNode(sizeClass);
    }
    SetWidth(width);
}

void LayoutNode::OfferThreshold(SizeClass candidate) {
    // A threshold equal to the measured class means that there is none yet. The highest candidate
    // below that class wins: at 1.25, offers of 0.6, 1.0 and 0.3 leave 1.0.
    if (candidate < measuredClass_ && (threshold_ == measuredClass_ || candidate > threshold_)) threshold_ = candidate;
}

// The alignments are not taken over, so the node keeps its own.
void LayoutNode::AdoptMeasurement(const LayoutNode& content) {
    sizing.minWidth = content.sizing.minWidth;
    sizing.minHeight = content.sizing.minHeight;
    sizing.maxWidth = content.sizing.maxWidth;
    sizing.maxHeight = content.sizing.maxHeight;
    sizing.horizontalWeight = content.sizing.horizontalWeight;
    sizing.verticalWeight = content.sizing.verticalWeight;
}

void LayoutNode::MeasureAsAbsent() {
    sizing.minWidth = sizing.minHeight = 0;
    sizing.horizontalWeight = sizing.verticalWeight = Indifferent;
}

std::vector<LayoutNode*> LayoutNode::CollectById(ItemId id) {
    std::vector<LayoutNode*> found;
    VisitTree(*this, [&](LayoutNode& node) {
        if (node.GetId() == id) found.push_back(&node);
    });
    return found;
}

// If several nodes share the id, the first one in a walk from parent to children is returned.
LayoutNode* LayoutNode::FindById(ItemId id) {
    const std::vector<LayoutNode*> found = CollectById(id);
    return found.empty() ? nullptr : found.front();
}

std::vector<ItemId> LayoutNode::CollectIds() {
    std::vector<ItemId> ids;
    VisitTree(*this, [&](LayoutNode& node) {
        if (node.GetId() != NoItem) ids.push_back(node.GetId());
    });
    return ids;
}

// Takes effect on visibility at once; positions follow with the next measuring and placing.
void LayoutNode::SetIncluded(bool included) {
    included_ = included;
    ShowItems(included);
}

}  // namespace vesk
