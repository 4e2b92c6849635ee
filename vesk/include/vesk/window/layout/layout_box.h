#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "vesk/window/layout/layout_items.h"

namespace vesk {

class LayoutGroupBox;

/// A grid of nodes, filled row by row:
///
///     box.AddLabel(NameLabelId).AddColumnGap().AddEdit(NameId, 30);
///     box.AddRowGap();
///     box.AddCheckBox(RememberId).Span(3);
///
/// A column or row stretches by the smallest weight among its nodes. The adders for leaves return this box, so they
/// chain; those for boxes return the new box. Sizes are in pixels, or in columns of the dialog font where so named.
class LayoutBox : public LayoutNode {
public:
    enum class Arrangement { Grid, Row, Column };

    explicit LayoutBox(const DialogItems& owner, Arrangement arrangement = Arrangement::Grid);

    const DialogItems& Owner() const { return owner_; }
    bool IsEmpty() const { return rows_.empty(); }
    void Clear();

    /// What is added next starts a row.
    LayoutBox& NewRow();
    LayoutNode& AddNode(std::unique_ptr<LayoutNode> node);
    template <typename Node, typename... Arguments>
    Node& Add(Arguments&&... arguments) {
        return static_cast<Node&>(AddNode(std::make_unique<Node>(std::forward<Arguments>(arguments)...)));
    }

    // Dialog items at a given size

    LayoutBox& AddItem(ItemId id, const LayoutSizing& itemSizing);
    LayoutBox& AddFixedControl(ItemId id, int width, int height);
    LayoutBox& AddControlWith(ItemId id, int minWidth, int minHeight, int horizontalWeight, int verticalWeight);
    LayoutBox& AddWindowItem(const NativeWindow& window);
    LayoutBox& AddWindowItemWithWidth(const NativeWindow& window, int width);

    // Dialog items at their natural size, aligned left. Create them and set their text first.

    LayoutBox& AddLabel(ItemId id);
    /// A label that takes the width there is and wraps.
    LayoutBox& AddText(ItemId id, float minColumns = 0);
    /// Also for radio buttons.
    LayoutBox& AddCheckBox(ItemId id);
    LayoutBox& AddButton(ItemId id);
    LayoutBox& AddEdit(ItemId id, float minColumns, int weight = Stretch);
    /// Without a width it is as wide as its longest entry.
    LayoutBox& AddComboBox(ItemId id, float minColumns = 0, int weight = Stretch);
    LayoutBox& AddUpDown(ItemId id, float columns);
    /// A list, a tree or a preview: stretches both ways.
    LayoutBox& AddArea(ItemId id, CharSize minimum);

    // Changing the node added last

    LayoutNode& Last() { return *rows_.back().back(); }
    LayoutBox& Span(int columns, int rows = 1);
    LayoutBox& Align(CellAlignment horizontal, CellAlignment vertical = CellAlignment::Centre);
    /// For leaves; a box gets its weights from its content.
    LayoutBox& Weigh(int horizontal, int vertical);

    // Empty room

    LayoutBox& AddSpacer(const LayoutSizing& spacerSizing);
    LayoutBox& AddHorizontalSpace(int width);
    /// One character wide.
    LayoutBox& AddColumnGap();
    /// Takes the spare width of its row.
    LayoutBox& AddStretch(int minWidth = 0);
    /// A row of its own.
    LayoutBox& AddVerticalSpace(int height);
    /// A row of the standard distance between related controls.
    LayoutBox& AddRowGap();
    /// A row that takes the spare height.
    LayoutBox& AddStretchRow(int minHeight = 0);

    // Nested boxes, aligned left

    LayoutBox& AddGrid() { return Add<LayoutBox>(owner_); }
    /// Everything in one row.
    LayoutBox& AddBox() { return Add<LayoutBox>(owner_, Arrangement::Row); }
    /// One node to a row.
    LayoutBox& AddColumnBox() { return Add<LayoutBox>(owner_, Arrangement::Column); }
    /// A grid inside a group-box control, with the standard margins.
    LayoutGroupBox& AddGroup(ItemId frame);

    // Narrow windows

    /// The column is shown from this size class up.
    void SetColumnThreshold(int column, SizeClass threshold) { columnThresholds_[column] = threshold; }
    /// At this size class and below, all nodes stand under one another.
    void CollapseAt(SizeClass threshold) { collapseThreshold_ = threshold; }

    void MeasureNode(SizeClass sizeClass) override;
    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;
    void ShowItems(bool show) override;
    bool IsVisible() const override;
    void ForEachChild(const std::function<void(LayoutNode&)>& visit) override;

private:
    struct Cell {
        LayoutNode* node;
        int row;
        int column;
    };

    /// The columns or the rows. Both vectors have one entry more than there are tracks.
    struct Tracks {
        std::vector<int> minimumEdges;
        std::vector<int> weightSums;

        std::vector<int> Edges(int available) const;
    };

    struct Axis;

    LayoutBox& AddSpacerRow(const LayoutSizing& spacerSizing);
    std::vector<Cell> IncludedCells() const;
    std::vector<Cell> ShownCells() const;
    bool IsColumnShown(int column) const;
    void OfferOwnThresholds();
    void ConcealColumns();
    std::vector<int> TrackWeights(const Axis& axis) const;
    void MeasureCollapsed();
    Tracks MeasureTracks(const Axis& axis);
    std::vector<int> MinimumEdges(const Axis& axis) const;
    int TrackCount(const Axis& axis) const;
    void PlaceCollapsed(const ItemRect& rect);

    const DialogItems& owner_;
    Arrangement arrangement_;
    std::vector<std::vector<std::unique_ptr<LayoutNode>>> rows_;
    bool rowOpen_ = false;
    std::map<int, SizeClass> columnThresholds_;
    std::optional<SizeClass> collapseThreshold_;

    /// The columns whose items this box has hidden.
    std::set<int> concealedColumns_;
    bool measured_ = false;
    bool collapsed_ = false;
    Tracks columns_;
    Tracks rowTracks_;
};

/// A box with a frame control around it; both can disappear in a narrow window.
class LayoutGroupBox : public LayoutBox {
public:
    LayoutGroupBox(const DialogItems& owner, ItemId frame);

    /// The group is hidden at this size class and below.
    void HideAt(SizeClass threshold) { hideThreshold_ = threshold; }
    /// Pixels between the frame and the content.
    void SetPadding(const RECT& padding) { padding_ = padding; }

    void MeasureNode(SizeClass sizeClass) override;
    void SetWidth(int width) override;
    void Place(const ItemRect& rect) override;
    void ShowItems(bool show) override;

private:
    ItemId frame_;
    RECT padding_ = {};
    std::optional<SizeClass> hideThreshold_;
    bool hidden_ = false;
    bool concealed_ = false;
};

/// The root of a window's layout.
class WindowLayoutBox : public LayoutBox {
public:
    using LayoutBox::LayoutBox;

    /// A layout that is not responsive starts from FullSizeClass whatever its width.
    void SetResponsive(bool responsive) { responsive_ = responsive; }
    /// Runs all three passes.
    void LayOut(const ItemRect& area);
    /// The size that shows everything, given at least this width.
    SIZE NaturalSize(int minimumWidth = 0);

private:
    bool responsive_ = true;
};

}  // namespace vesk
