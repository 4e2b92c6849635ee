#pragma once

#include <climits>
#include <functional>
#include <vector>

#include "vesk/window/item_id.h"
#include "vesk/window/item_rect.h"

namespace vesk {

inline constexpr int Unbounded = INT_MAX;
/// The usual weight of something that stretches; 0 means it does not.
inline constexpr int Stretch = 100;
/// The weight of something that keeps its size but, unlike 0, does not stop its row or column from stretching.
inline constexpr int Indifferent = Unbounded;

constexpr bool Stretches(int weight) {
    return weight > 0 && weight != Indifferent;
}

/// How roomy a window is. Layouts drop or rearrange parts as the class falls.
using SizeClass = double;
/// Above every class that a width can give: nothing is dropped.
inline constexpr SizeClass FullSizeClass = 2.0;
/// 0.3 up to 30 columns, 0.6 up to 60, 1.0 up to 100, 1.25 up to 125 and 1.5 above.
SizeClass GetSizeClass(int width, int columnWidth);

enum class CellAlignment { Start = 0, Centre = 1, End = 2, Fill = 3 };

/// What a node asks of its cell, in pixels. A node without weight keeps its minimum size and is aligned in the cell.
struct LayoutSizing {
    int minWidth = 0;
    int minHeight = 0;
    int horizontalWeight = 0;
    int verticalWeight = 0;
    CellAlignment horizontalAlignment = CellAlignment::Centre;
    CellAlignment verticalAlignment = CellAlignment::Centre;
    int columnSpan = 1;
    int rowSpan = 1;
    int maxWidth = Unbounded;
    int maxHeight = Unbounded;

    int WidthLimit() const { return Stretches(horizontalWeight) ? maxWidth : minWidth; }
    int HeightLimit() const { return Stretches(verticalWeight) ? maxHeight : minHeight; }
    /// The part of a cell that the node takes.
    ItemRect FitInto(const ItemRect& cell) const;
};

inline constexpr LayoutSizing FillingCell = {.horizontalAlignment = CellAlignment::Fill,
                                             .verticalAlignment = CellAlignment::Fill};

/// A node of a layout tree. Laying out takes three passes: MeasureNode, SetWidth, Place.
class LayoutNode {
public:
    explicit LayoutNode(const LayoutSizing& initial = {}) : sizing(initial) {}
    virtual ~LayoutNode() = default;
    LayoutNode(const LayoutNode&) = delete;
    LayoutNode& operator=(const LayoutNode&) = delete;

    /// Works out the minimum size and the weights for a size class.
    virtual void MeasureNode(SizeClass) {}
    /// Lets wrapping content work out its height.
    virtual void SetWidth(int) {}
    virtual void Place(const ItemRect& rect) = 0;
    virtual void ShowItems(bool) {}
    virtual bool IsVisible() const { return false; }
    virtual ItemId GetId() const { return NoItem; }
    virtual void ForEachChild(const std::function<void(LayoutNode&)>&) {}

    /// Measures at this class, and at ever smaller ones until the content fits.
    void FitToWidth(SizeClass sizeClass, int width);
    /// The next smaller class at which the last measurement would come out differently.
    SizeClass Threshold() const { return threshold_; }

    LayoutNode* FindById(ItemId id);
    std::vector<LayoutNode*> CollectById(ItemId id);
    std::vector<ItemId> CollectIds();

    /// Takes the node out of the layout and hides its items, or brings both back. Lay out again afterwards.
    void SetIncluded(bool included);
    bool IsIncluded() const { return included_; }

    LayoutSizing sizing;

protected:
    /// Starts a measurement: as far as is known, no smaller class changes anything.
    void ResetThreshold(SizeClass measured) { measuredClass_ = threshold_ = measured; }
    /// Notes a class at which something changes; the largest one below the measured class counts.
    void OfferThreshold(SizeClass candidate);
    SizeClass MeasuredClass() const { return measuredClass_; }
    /// Takes over the minimum size, the maximum size and the weights.
    void AdoptMeasurement(const LayoutNode& content);
    /// Takes no room at all.
    void MeasureAsAbsent();

private:
    SizeClass measuredClass_ = FullSizeClass;
    SizeClass threshold_ = FullSizeClass;
    bool included_ = true;
};

/// Empty room.
class LayoutSpacer : public LayoutNode {
public:
    using LayoutNode::LayoutNode;
    void Place(const ItemRect&) override {}
};

}  // namespace vesk
