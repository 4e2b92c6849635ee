#include "vesk/window/layout/layout_box.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace vesk {
namespace {

int SaturatingSum(int a, int b) {
    return static_cast<int>(std::min<int64_t>(int64_t{a} + b, Unbounded));
}

}  // namespace

/// Picks the horizontal or the vertical half of each pair of fields.
struct LayoutBox::Axis {
    int Cell::*start;
    int LayoutSizing::*span;
    int LayoutSizing::*minimum;
    int LayoutSizing::*maximum;
    int LayoutSizing::*weight;
    int (LayoutSizing::*limit)() const;

    static const Axis Horizontal;
    static const Axis Vertical;

    int Start(const Cell& cell) const { return cell.*start; }
    int End(const Cell& cell) const { return Start(cell) + cell.node->sizing.*span; }
    bool Spans(const Cell& cell) const { return cell.node->sizing.*span > 1; }
};

const LayoutBox::Axis LayoutBox::Axis::Horizontal = {
    &Cell::column,           &LayoutSizing::columnSpan,       &LayoutSizing::minWidth,
    &LayoutSizing::maxWidth, &LayoutSizing::horizontalWeight, &LayoutSizing::WidthLimit};
const LayoutBox::Axis LayoutBox::Axis::Vertical = {&Cell::row,
                                                   &LayoutSizing::rowSpan,
                                                   &LayoutSizing::minHeight,
                                                   &LayoutSizing::maxHeight,
                                                   &LayoutSizing::verticalWeight,
                                                   &LayoutSizing::HeightLimit};

std::vector<int> LayoutBox::Tracks::Edges(int available) const {
    std::vector<int> edges = minimumEdges;
    const int64_t spare = available - edges.back();
    if (spare <= 0 || weightSums.back() == 0) return edges;
    for (size_t i = 0; i < edges.size(); ++i) edges[i] += static_cast<int>(spare * weightSums[i] / weightSums.back());
    return edges;
}

LayoutBox::LayoutBox(const DialogItems& owner, Arrangement arrangement) : owner_(owner), arrangement_(arrangement) {
    sizing.horizontalAlignment = CellAlignment::Start;
    sizing.verticalAlignment = arrangement == Arrangement::Row ? CellAlignment::Centre : CellAlignment::Start;
}

std::vector<LayoutBox::Cell> LayoutBox::IncludedCells() const {
    std::vector<Cell> cells;
    for (int row = 0; row < std::ssize(rows_); ++row) {
        int column = 0;
        for (const auto& node : rows_[row]) {
            if (node->IsIncluded()) cells.push_back({node.get(), row, column});
            column += node->sizing.columnSpan;
        }
    }
    return cells;
}

std::vector<LayoutBox::Cell> LayoutBox::ShownCells() const {
    std::vector<Cell> cells = IncludedCells();
    std::erase_if(cells, [this](const Cell& cell) { return !IsColumnShown(cell.column); });
    return cells;
}

bool LayoutBox::IsColumnShown(int column) const {
    const auto threshold = columnThresholds_.find(column);
    return threshold == columnThresholds_.end() || MeasuredClass() >= threshold->second;
}

void LayoutBox::MeasureNode(SizeClass sizeClass) {
    ResetThreshold(sizeClass);
    collapsed_ = collapseThreshold_ && sizeClass <= *collapseThreshold_;
    for (const Cell& cell : IncludedCells()) {
        cell.node->MeasureNode(sizeClass);
        OfferThreshold(cell.node->Threshold());
    }
    OfferOwnThresholds();
    if (collapsed_) {
        MeasureCollapsed();
    } else {
        columns_ = MeasureTracks(Axis::Horizontal);
        rowTracks_ = MeasureTracks(Axis::Vertical);
    }
    measured_ = true;
}

void LayoutBox::OfferOwnThresholds() {
    // A column is still shown at its threshold.
    constexpr SizeClass JustBelow = 0.0001;
    if (collapseThreshold_) OfferThreshold(*collapseThreshold_);
    for (const auto& [column, threshold] : columnThresholds_) {
        if (threshold > 0 && IsColumnShown(column)) OfferThreshold(threshold - JustBelow);
    }
}

void LayoutBox::MeasureCollapsed() {
    sizing.minWidth = sizing.minHeight = sizing.maxWidth = 0;
    sizing.horizontalWeight = Stretch;
    sizing.verticalWeight = 0;
    for (const Cell& cell : ShownCells()) {
        const LayoutSizing& child = cell.node->sizing;
        sizing.minWidth = std::max(sizing.minWidth, child.minWidth);
        sizing.maxWidth = std::max(sizing.maxWidth, child.WidthLimit());
        sizing.minHeight += child.minHeight;
    }
}

int LayoutBox::TrackCount(const Axis& axis) const {
    int count = 0;
    for (const Cell& cell : IncludedCells()) count = std::max(count, axis.End(cell));
    return count;
}

/// Single cells settle first; a spanning node then widens its last track by what is still missing.
std::vector<int> LayoutBox::MinimumEdges(const Axis& axis) const {
    std::vector<int> edges(TrackCount(axis) + 1);
    std::vector<Cell> cells = ShownCells();
    std::ranges::stable_partition(cells, [&](const Cell& cell) { return !axis.Spans(cell); });
    for (const Cell& cell : cells) {
        const int missing = edges[axis.Start(cell)] + cell.node->sizing.*axis.minimum - edges[axis.End(cell)];
        if (missing <= 0) continue;
        for (int& edge : std::span(edges).subspan(axis.End(cell))) edge += missing;
    }
    return edges;
}

/// The smallest weight in each track. A stretching node over several tracks only needs one of them to stretch.
std::vector<int> LayoutBox::TrackWeights(const Axis& axis) const {
    std::vector<int> weights(TrackCount(axis), Indifferent);
    std::vector<Cell> spanning;
    for (const Cell& cell : ShownCells()) {
        const int weight = cell.node->sizing.*axis.weight;
        if (axis.Spans(cell) && Stretches(weight)) {
            spanning.push_back(cell);
        } else {
            weights[axis.Start(cell)] = std::min(weights[axis.Start(cell)], weight);
        }
    }
    for (const Cell& cell : spanning) {
        const auto covered = std::span(weights).subspan(axis.Start(cell), cell.node->sizing.*axis.span);
        if (std::ranges::any_of(covered, Stretches)) continue;
        const auto lastFree = std::find(covered.rbegin(), covered.rend(), Indifferent);
        if (lastFree != covered.rend()) *lastFree = cell.node->sizing.*axis.weight;
    }
    return weights;
}

LayoutBox::Tracks LayoutBox::MeasureTracks(const Axis& axis) {
    const std::vector<int> weights = TrackWeights(axis);
    Tracks tracks = {MinimumEdges(axis), {0}};
    for (const int weight : weights) {
        tracks.weightSums.push_back(tracks.weightSums.back() + (Stretches(weight) ? weight : 0));
    }

    std::vector<int> limits(weights.size());
    for (const Cell& cell : ShownCells()) {
        limits[axis.Start(cell)] = std::max(limits[axis.Start(cell)], (cell.node->sizing.*axis.limit)());
    }

    const bool indifferent = std::ranges::all_of(weights, [](int weight) { return weight == Indifferent; });
    sizing.*axis.weight = indifferent ? Indifferent : tracks.weightSums.back();
    sizing.*axis.minimum = tracks.minimumEdges.back();
    sizing.*axis.maximum =
        std::max(std::accumulate(limits.begin(), limits.end(), 0, SaturatingSum), sizing.*axis.minimum);
    return tracks;
}

void LayoutBox::SetWidth(int width) {
    if (!measured_) return;
    const auto offer = [](LayoutNode& node, int cellWidth) {
        node.SetWidth(node.sizing.FitInto({0, 0, cellWidth, 0}).width);
    };
    if (collapsed_) {
        for (const Cell& cell : ShownCells()) offer(*cell.node, width);
        return MeasureCollapsed();
    }
    const std::vector<int> edges = columns_.Edges(width);
    for (const Cell& cell : ShownCells()) offer(*cell.node, edges[Axis::Horizontal.End(cell)] - edges[cell.column]);
    rowTracks_ = MeasureTracks(Axis::Vertical);
}

/// Only touches columns that have changed, so items that the dialog itself has hidden stay hidden.
void LayoutBox::ConcealColumns() {
    for (const auto& [column, threshold] : columnThresholds_) {
        const bool shown = IsColumnShown(column);
        const bool changed = shown ? concealedColumns_.erase(column) > 0 : concealedColumns_.insert(column).second;
        if (!changed) continue;
        for (const Cell& cell : IncludedCells()) {
            if (cell.column == column) cell.node->ShowItems(shown);
        }
    }
}

void LayoutBox::Place(const ItemRect& rect) {
    if (!measured_) return;
    ConcealColumns();
    if (collapsed_) return PlaceCollapsed(rect);
    const std::vector<int> xs = columns_.Edges(rect.width);
    const std::vector<int> ys = rowTracks_.Edges(rect.height);
    for (const Cell& cell : ShownCells()) {
        const RECT bounds = {xs[cell.column], ys[cell.row], xs[Axis::Horizontal.End(cell)],
                             ys[Axis::Vertical.End(cell)]};
        cell.node->Place(cell.node->sizing.FitInto(ItemRect::From(bounds).Moved(rect.x, rect.y)));
    }
}

void LayoutBox::PlaceCollapsed(const ItemRect& rect) {
    int y = rect.y;
    for (const Cell& cell : ShownCells()) {
        const LayoutSizing& child = cell.node->sizing;
        cell.node->Place(child.FitInto({rect.x, y, rect.width, child.minHeight}));
        y += child.minHeight;
    }
}

void LayoutBox::ShowItems(bool show) {
    for (const Cell& cell : IncludedCells()) cell.node->ShowItems(show && !concealedColumns_.contains(cell.column));
}

bool LayoutBox::IsVisible() const {
    return std::ranges::any_of(IncludedCells(), [](const Cell& cell) { return cell.node->IsVisible(); });
}

void LayoutBox::ForEachChild(const std::function<void(LayoutNode&)>& visit) {
    for (const auto& row : rows_) {
        for (const auto& node : row) visit(*node);
    }
}

LayoutGroupBox::LayoutGroupBox(const DialogItems& owner, ItemId frame) : LayoutBox(owner), frame_(frame) {
    sizing = FillingCell;
}

void LayoutGroupBox::MeasureNode(SizeClass sizeClass) {
    hidden_ = hideThreshold_ && sizeClass <= *hideThreshold_;
    if (hidden_) {
        ResetThreshold(sizeClass);
        return MeasureAsAbsent();
    }
    LayoutBox::MeasureNode(sizeClass);
    if (hideThreshold_) OfferThreshold(*hideThreshold_);
    const int captionWidth = frame_ != NoItem ? Owner().MeasureDlgItemTextWidth(frame_) : 0;
    sizing.minWidth = std::max(sizing.minWidth, captionWidth) + padding_.left + padding_.right;
    sizing.minHeight += padding_.top + padding_.bottom;
}

void LayoutGroupBox::SetWidth(int width) {
    if (hidden_) return;
    LayoutBox::SetWidth(width - padding_.left - padding_.right);
    sizing.minHeight += padding_.top + padding_.bottom;
}

void LayoutGroupBox::Place(const ItemRect& rect) {
    if (std::exchange(concealed_, hidden_) != hidden_) ShowItems(true);
    if (hidden_) return;
    if (frame_ != NoItem) Owner().SetDlgItemPos(frame_, rect);
    LayoutBox::Place(ItemRect::From({rect.x + padding_.left, rect.y + padding_.top, rect.Right() - padding_.right,
                                     rect.Bottom() - padding_.bottom}));
}

void LayoutGroupBox::ShowItems(bool show) {
    if (frame_ != NoItem) Owner().ShowDlgItem(frame_, show && !concealed_);
    LayoutBox::ShowItems(show && !concealed_);
}

void WindowLayoutBox::LayOut(const ItemRect& area) {
    FitToWidth(responsive_ ? GetSizeClass(area.width, Owner().DialogUnitWidth()) : FullSizeClass, area.width);
    Place(area);
}

SIZE WindowLayoutBox::NaturalSize(int minimumWidth) {
    MeasureNode(FullSizeClass);
    const int width = std::max(sizing.minWidth, minimumWidth);
    SetWidth(width);
    return {width, sizing.minHeight};
}

}  // namespace vesk
