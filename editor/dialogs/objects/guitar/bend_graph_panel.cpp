/*
 * Draws a bend curve on a grid and turns mouse gestures into edits of its `BendDraft`. A press
 * remembers the crossing and whether it holds a point, a move drags that point from crossing to
 * crossing, and a release either toggles a crossing or ends the drag. The owner hears of a drag
 * once, at its end, and not at each step. `PointOf` maps crossings to pixels for both hit testing
 * and drawing, so the two agree.
 */
#include "editor/dialogs/objects/guitar/bend_graph_panel.h"

#include "score/engrave/objects/notes/bend_element.h"
#include "score/model/base/defaults.h"

namespace varnelo {
namespace {

constexpr int LastColumn = BendDraft::LastColumn;
constexpr float PlotShare = 0.85f;
constexpr float LabelColumns = 8;

// In pixels.
constexpr float HitDistance = 10;
constexpr float PointRadius = 4.5f;
constexpr float CurveWidth = 1.5f;
constexpr float ColumnLineWidth = 1.25f;
/// A gentle rise or fall reaches its level a little after its column.
constexpr float ShallowOvershoot = 3.5f;
constexpr SizeF ArrowSize{5, 6};

constexpr Color StrongLine{128, 128, 128};
constexpr Color WeakLine{200, 200, 200};
constexpr Color PointColour{0, 0, 255};
constexpr Color GrabbedColour{255, 155, 0};

/// Answers the middle of its base. `down` is 1 for an arrow that points down and -1 for one that points up.
PointF DrawArrowHead(GraphicsContext& context, PointF target, float down) {
    // With y growing downwards, a head with `down` 1 has its tip 4.5 pixels above the point's
    // centre and its base 6 higher, at 10.5, so it touches the dot without covering it.
    const PointF tip{target.x, target.y - down * PointRadius};
    const PointF base{tip.x, tip.y - down * ArrowSize.height};
    const PointF wing{ArrowSize.width / 2, 0};
    context.FillTriangle(colors::Black, tip, base - wing, base + wing);
    return base;
}

}  // namespace

void BendGraphPanel::SetCurve(const BendCurve& curve) {
    // A new draft works out afresh where the hold starts. The owner is not notified of this
    // change.
    draft_ = BendDraft(curve);
    InvalidateAll();
}

PointF BendGraphPanel::PointOf(BendCell cell) const {
    const float width = std::floor(PlotShare * static_cast<float>(Width()));
    const float height = std::floor(PlotShare * static_cast<float>(Height()));
    // Row 0 lies at the bottom. A height of 200 gives a plot of 170 and a margin of 15, so the
    // bottom is at 185 and the top row at 15.
    const float bottom = std::floor((static_cast<float>(Height()) - height) / 2) + height;
    return {static_cast<float>(ColumnsToPixels(LabelColumns)) +
                std::round(width * static_cast<float>(cell.column) / LastColumn),
            bottom - std::round(height * static_cast<float>(cell.row) / MaxBend)};
}

std::optional<BendCell> BendGraphPanel::CellAt(POINT point) const {
    for (int column = 0; column <= LastColumn; ++column) {
        for (int row = 0; row <= MaxBend; ++row) {
            const PointF offset =
                PointOf({column, row}) - PointF{static_cast<float>(point.x), static_cast<float>(point.y)};
            // Each crossing catches a square around it; where two squares overlap, the lower
            // column wins, then the lower row.
            if (std::abs(offset.x) <= HitDistance && std::abs(offset.y) <= HitDistance) return BendCell{column, row};
        }
    }
    return std::nullopt;
}

void BendGraphPanel::OnLButtonDown(POINT point) {
    pressed_ = CellAt(point);
    grabbed_ = pressed_ && draft_.HasPoint(*pressed_);
    InvalidateAll();
}

void BendGraphPanel::OnMouseMove(POINT point) {
    if (!grabbed_) return;
    // Any movement makes it a drag, so that a grabbed point that is let go where it was stays.
    dragged_ = true;
    const auto cell = CellAt(point);
    if (!cell || cell == pressed_) return;
    // Keeps the answer and not `cell`, because an end stays in its column; the next step must
    // start from where the point really is.
    pressed_ = draft_.Move(*pressed_, *cell);
    InvalidateAll();
}

void BendGraphPanel::OnLButtonUp(POINT point) {
    if (!dragged_) {
        // A point that is hit goes, wherever the button went down; an empty crossing needs both press and release.
        if (const auto cell = CellAt(point)) {
            if (draft_.HasPoint(*cell) || cell == pressed_) draft_.Toggle(*cell);
            NotifyOwner();
        }
    }
    EndGesture();
}

void BendGraphPanel::OnMouseLeave() {
    if (dragged_) EndGesture();
}

void BendGraphPanel::EndGesture() {
    pressed_.reset();
    grabbed_ = false;
    InvalidateAll();
    // The flag is cleared before the owner is told, so a handler that gets back here does not
    // notify twice. After a plain click it is already false.
    if (std::exchange(dragged_, false)) NotifyOwner();
}

void BendGraphPanel::DrawContent(GraphicsContext& context) {
    context.Clear(colors::White);
    DrawGrid(context);

    std::vector<BendCell> points;
    for (int column = 0; column <= LastColumn; ++column) {
        if (Curve()[column] >= 0) points.push_back({column, Curve()[column]});
    }
    // A curve that starts above 0 gets an upright arrow at column 0, from the bottom line to its
    // first point.
    if (Curve().front() > 0) DrawSegment(context, {}, points.front());
    for (size_t index = 1; index < points.size(); ++index) DrawSegment(context, points[index - 1], points[index]);
    for (const BendCell cell : points) {
        GraphicsPath dot;
        dot.AddCircle(PointOf(cell).x, PointOf(cell).y, PointRadius);
        context.FillPath(grabbed_ && cell == pressed_ ? GrabbedColour : PointColour, dot);
        context.StrokePath(colors::Black, dot, 0.5f);
    }
}

void BendGraphPanel::DrawGrid(GraphicsContext& context) const {
    const PointF origin = PointOf({});
    const PointF corner = PointOf({LastColumn, MaxBend});
    const auto lineHeight = static_cast<float>(LinesToPixels(1));
    context.SetFont(DefaultTextFont(lineHeight));
    for (int row = 0; row <= MaxBend; ++row) {
        const float y = PointOf({0, row}).y;
        const bool labelled = row % 2 == 0;
        context.DrawLine(labelled ? StrongLine : WeakLine, origin.x, y, corner.x, y);
        if (!labelled) continue;
        // From 24 dialog units left of the plot, its top 4 above the line.
        const float left = origin.x - static_cast<float>(DluToPixelsX(24));
        const float top = y - static_cast<float>(DluToPixelsY(4));
        context.DrawTextTypographic({left, top, origin.x, top + lineHeight}, {TextAlign::Near, TextAlign::Near, false},
                                    BendValueLabel(row), colors::Black);
    }
    for (int column = 0; column <= LastColumn; ++column) {
        const float x = PointOf({column, 0}).x;
        context.DrawLine(column % (LastColumn / 2) == 0 ? StrongLine : WeakLine, x, corner.y, x, origin.y,
                         ColumnLineWidth);
    }
}

void BendGraphPanel::DrawSegment(GraphicsContext& context, BendCell from, BendCell to) const {
    constexpr int ShallowRows = 2;
    const PointF start = PointOf(from);
    const PointF end = PointOf(to);
    const PointF clearance{PointRadius, 0};
    GraphicsPath line;
    // A level stretch has no arrowhead. The next condition draws the head as it is tested, and
    // both branches after it use its `base`.
    if (from.row == to.row) {
        line.AddLineBetween(start + clearance, end - clearance);
    } else if (const PointF base = DrawArrowHead(context, end, to.row < from.row ? 1 : -1); from.column == to.column) {
        line.AddLineBetween(start, base);
    } else {
        const PointF middle = (start + end) / 2;
        // From row 0 to 4 is steep, and the curve runs upright into the arrow; from 0 to 2 is
        // shallow, and the control point lies 3.5 pixels past the end at the starting height.
        const bool steep = std::abs(to.row - from.row) > ShallowRows;
        const PointF arriving = steep ? PointF{end.x, middle.y} : PointF{end.x + ShallowOvershoot, start.y};
        line.AddBezierPoints(start + clearance, {middle.x, start.y}, arriving, base);
    }
    context.StrokePath(colors::Black, line, CurveWidth);
}

}  // namespace varnelo
