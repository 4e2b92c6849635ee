/*
 * Turns closed figures into rows of coverage values. Rasterise cuts the edges to the area, then
 * goes down it in bands: Accumulate spreads the edges over the cells of a band, and SweepRow adds
 * up each row for the sink. Cells and extents are shared by all bands and shapes, so each row that
 * was written must be swept, which also clears it, before the next band begins.
 */
#include "coverage_rasteriser.h"

namespace vesk {

RECT TouchedPixels(const Contours& figures, const RECT& limit) {
    // One sum tests both coordinates, since an infinity or NaN in either makes it not finite. Such
    // values could not be converted to the integers below.
    if (!std::ranges::all_of(figures.Points(), [](PointF point) { return std::isfinite(point.x + point.y); })) {
        return {};
    }
    const RectF bounds = BoundsOfPoints(figures.Points());
    // Rounded outwards: a figure from 1.2 to 3.5 touches pixels 1 to 3, so the right side is 4.
    RECT touched{FloorFloat(bounds.left), FloorFloat(bounds.top), CeilFloat(bounds.right), CeilFloat(bounds.bottom)};
    IntersectRect(&touched, &touched, &limit);
    return touched;
}

void CoverageRasteriser::Rasterise(const Contours& figures, FillMode mode, const RECT& area, const CoverageSink& sink) {
    width_ = area.right - area.left;
    const int height = area.bottom - area.top;
    // An edge on the right border writes to cells width_ and width_ + 1, hence two spare cells a
    // row. The buffer never shrinks, and as it is zero between shapes the row length may change
    // freely.
    cells_.resize(std::max(cells_.size(), BandHeight * (static_cast<size_t>(width_) + 2)));
    coverage_.resize(std::max(coverage_.size(), static_cast<size_t>(width_) + 2));
    edges_.clear();
    figures.ForEachEdge([&](PointF from, PointF to) { AddEdge(from, to, area); });

    for (int bandTop = 0; bandTop < height; bandTop += BandHeight) {
        for (const Edge& edge : edges_) {
            Accumulate(edge, bandTop);
        }
        for (int row = 0; row < std::min(BandHeight, height - bandTop); ++row) {
            // Read before SweepRow, which resets the extent.
            const int first = extents_[row].first;
            if (const std::span<uint8_t> coverage = SweepRow(row, mode); !coverage.empty()) {
                sink(area.left + first, area.top + bandTop + row, coverage);
            }
        }
    }
}

void CoverageRasteriser::AddEdge(PointF from, PointF to, const RECT& area) {
    const float direction = from.y < to.y ? 1.0f : -1.0f;
    if (direction < 0) {
        std::swap(from, to);
    }
    const double top = std::max<double>(from.y, area.top);
    const double bottom = std::min<double>(to.y, area.bottom);
    // Horizontal edges leave here too, so the slope below never divides by zero.
    if (top >= bottom) {
        return;
    }
    const double slope = (double{to.x} - from.x) / (double{to.y} - from.y);
    const auto pointAt = [&](double y) {
        const double x = std::clamp<double>(from.x + (y - from.y) * slope, area.left, area.right);
        return PointF{static_cast<float>(x - area.left), static_cast<float>(y - area.top)};
    };
    const auto addPiece = [&](double start, double end) {
        const Edge edge{pointAt(start), pointAt(end), direction};
        // Rounding to float can flatten a very low piece, and Accumulate divides by the height.
        if (edge.top.y < edge.bottom.y) {
            edges_.push_back(edge);
        }
    };

    // A vertical edge needs no cutting even beside the area, because pointAt moves it to the
    // border. It must not reach `crossing`, which divides by the slope.
    if (slope == 0 || (std::min(from.x, to.x) >= area.left && std::max(from.x, to.x) <= area.right)) {
        addPiece(top, bottom);
        return;
    }
    // What lies beside the area still counts for the winding, so it is laid along the border.
    const auto crossing = [&](LONG x) { return std::clamp(from.y + (x - double{from.x}) / slope, top, bottom); };
    // An edge from (-5, 0) to (15, 20) over an area 10 wide enters at y = 5 and leaves at 15. It
    // gives a piece down the left border, one across and one down the right border.
    const double enters = crossing(slope > 0 ? area.left : area.right);
    const double leaves = crossing(slope > 0 ? area.right : area.left);
    addPiece(top, enters);
    addPiece(enters, leaves);
    addPiece(leaves, bottom);
}

void CoverageRasteriser::Accumulate(const Edge& edge, int bandTop) {
    float y = std::max(edge.top.y, static_cast<float>(bandTop));
    const float end = std::min(edge.bottom.y, static_cast<float>(bandTop + BandHeight));
    if (y >= end) {
        return;
    }
    const auto xAt = [&](float height) {
        const float share = (height - edge.top.y) / (edge.bottom.y - edge.top.y);
        // Rounding must not carry x past the border, or cells outside the row would be written.
        return std::clamp(edge.top.x + share * (edge.bottom.x - edge.top.x), 0.0f, static_cast<float>(width_));
    };
    float x = xAt(y);
    for (int row = static_cast<int>(y); y < end; ++row) {
        const float nextY = std::min(static_cast<float>(row + 1), end);
        const float nextX = xAt(nextY);
        AccumulateInRow(row - bandTop, std::min(x, nextX), std::max(x, nextX), (nextY - y) * edge.direction);
        x = nextX;
        y = nextY;
    }
}

void CoverageRasteriser::AccumulateInRow(int row, float left, float right, float height) {
    float* const cells = Cells(row);
    const int first = static_cast<int>(left);
    const int last = static_cast<int>(right);
    Extent& extent = extents_[row];
    // One further than `last`, because each cell also passes a part to its right neighbour.
    extent = {std::min(extent.first, first), std::max(extent.last, last + 1)};

    for (int cell = first; cell <= last; ++cell) {
        const auto cellLeft = static_cast<float>(cell);
        const float from = std::max(left, cellLeft);
        const float to = std::min(right, cellLeft + 1);
        // The height is shared out by the width that the edge crosses in each cell. Within a
        // single cell all of it counts, which also avoids dividing by zero for a vertical edge.
        const float piece = first == last ? height : height * (to - from) / (right - left);
        const float shareToTheLeft = (from + to) / 2 - cellLeft;
        // A full-height edge at x = 2.25 adds 0.75 to cell 2 and 0.25 to cell 3: the running sum
        // is 0.75 at pixel 2 and 1 from pixel 3 on.
        cells[cell] += piece * (1 - shareToTheLeft);
        cells[cell + 1] += piece * shareToTheLeft;
    }
}

std::span<uint8_t> CoverageRasteriser::SweepRow(int row, FillMode mode) {
    constexpr int full = 255;
    const Extent extent = std::exchange(extents_[row], {});
    if (extent.last < 0) {
        return {};
    }
    float* const cells = Cells(row);
    uint8_t* output = coverage_.data();
    float winding = 0;
    int covered = 0;
    for (int cell = extent.first; cell <= extent.last; ++cell) {
        // Without a change the last value is simply repeated, which makes the inside of wide
        // shapes cheap.
        if (cells[cell] != 0) {
            winding += std::exchange(cells[cell], 0.0f);
            covered = static_cast<int>(std::abs(winding) * full + 0.5f);
            // Even-odd folds the sum back: a winding of 1 gives 255, 1.5 gives 127 and 2 gives 0.
            covered =
                mode == FillMode::Winding ? std::min(covered, full) : full - std::abs(covered % (2 * full) - full);
        }
        *output++ = static_cast<uint8_t>(covered);
    }
    // The last cell is swept only to clear it: the edges of closed figures cancel out there. The
    // spare cells beyond the width are left out as well.
    return {coverage_.data(), static_cast<size_t>(std::min(extent.last, width_) - extent.first)};
}

}  // namespace vesk
