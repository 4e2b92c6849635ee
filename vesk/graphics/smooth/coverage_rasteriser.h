#pragma once

#include <windows.h>

#include <functional>

#include "../paths/contours.h"

namespace vesk {

/// Receives for one row how much of each pixel from `x` on is covered, from 0 to 255. It may change the values.
using CoverageSink = std::function<void(int x, int y, std::span<uint8_t> coverage)>;

/// Finds the exact area of each pixel that figures cover. It keeps its buffers, so use one for many shapes.
///
/// Every edge adds to the cells that it crosses the area that it leaves to its right, signed by its direction. The
/// running sum along a row is then the winding number of each pixel, averaged over its area.
class CoverageRasteriser {
public:
    /// Figures are in pixels and count as closed; only what lies inside `area` is reported.
    void Rasterise(const Contours& figures, FillMode mode, const RECT& area, const CoverageSink& sink);

private:
    /// Rows that are worked on at a time, which keeps the cells in the cache whatever the size of a shape.
    static constexpr int BandHeight = 32;

    /// Runs downwards, inside the area and relative to it.
    struct Edge {
        PointF top;
        PointF bottom;
        float direction;
    };

    /// The cells of a row that were written.
    struct Extent {
        int first = INT_MAX;
        int last = -1;
    };

    void AddEdge(PointF from, PointF to, const RECT& area);
    void Accumulate(const Edge& edge, int bandTop);
    void AccumulateInRow(int row, float left, float right, float height);
    std::span<uint8_t> SweepRow(int row, FillMode mode);
    float* Cells(int row) { return cells_.data() + static_cast<size_t>(row) * (static_cast<size_t>(width_) + 2); }

    int width_ = 0;
    std::vector<Edge> edges_;
    std::vector<float> cells_;  ///< All zero between shapes.
    std::array<Extent, BandHeight> extents_;
    std::vector<uint8_t> coverage_;
};

/// The pixels inside `limit` that figures may touch; empty when a point is not finite.
RECT TouchedPixels(const Contours& figures, const RECT& limit);

}  // namespace vesk
