/*
 * Turns a repeating, mirrored or padded gradient into a single longer one that covers the given
 * bounds. It first finds which repetitions the bounds touch, then writes the stops of each into
 * one list with offsets rescaled to 0 to 1, and last stretches the geometry by the same number of
 * tiles. Stops and geometry must change together, or the colours would shift.
 */
#include "gradient_tiles.h"

#include "paths/contours.h"

namespace vesk {
namespace {

constexpr double MaxStops = 10240;

/// Tile 0 is the gradient itself; tile n runs from offset n to n + 1.
struct TileRange {
    double first = 0;
    double last = 0;
};

// The corners are taken back into the gradient's own space and their offsets widen the range.
// Corners are enough, as both kinds of offset reach their largest value over a rectangle at one.
// Tile 0 is always in the range, and is all of it for empty bounds or a transform without an
// inverse.
TileRange TilesOver(const Paint& gradient, const RectF& bounds) {
    TileRange tiles;
    Matrix4 toGradient = gradient.transform;
    if (bounds.IsEmpty() || !toGradient.Invert()) {
        return tiles;
    }
    const PointF axis = gradient.end - gradient.start;
    for (const PointF corner :
         {bounds.TopLeft(), {bounds.right, bounds.top}, bounds.BottomRight(), PointF{bounds.left, bounds.bottom}}) {
        const PointF point = toGradient.TransformPoint(corner) - gradient.start;
        // Linear offsets are the projection on the axis, 0 at its start and 1 at its end. Radial
        // ones are distances in radii and never negative, so the first tile stays 0.
        const double offset = gradient.kind == PaintKind::LinearGradient
                                  ? DotProduct(point, axis) / DotProduct(axis, axis)
                                  : std::hypot(point.x / gradient.radii.x, point.y / gradient.radii.y);
        // An offset of -0.4 needs tile -1 and one of 2.3 needs tile 2. An offset of exactly 2 is
        // still the end of tile 1.
        tiles.first = std::min(tiles.first, std::floor(offset));
        tiles.last = std::max(tiles.last, std::ceil(offset) - 1);
    }
    return tiles;
}

}  // namespace

std::vector<GradientStop> ReversedStops(std::vector<GradientStop> stops) {
    std::ranges::reverse(stops);
    // Mirroring the offsets after reversing the order keeps them ascending: 0, 0.3, 1 becomes 0,
    // 0.7, 1.
    for (GradientStop& stop : stops) {
        stop.offset = 1 - stop.offset;
    }
    return stops;
}

Paint ExpandGradientTiles(const Paint& gradient, const RectF& bounds) {
    Paint expanded = gradient;
    expanded.stops = gradient.CompleteStops();
    const TileRange tiles = TilesOver(gradient, bounds);
    const double tileCount = tiles.last - tiles.first + 1;
    const double stopsPerTile = static_cast<double>(expanded.stops.size());
    // Mirrored neighbours share the stop between them.
    const double stopCount = gradient.spread == GradientSpread::Reflect  ? tileCount * (stopsPerTile - 1) + 1
                             : gradient.spread == GradientSpread::Repeat ? tileCount * stopsPerTile
                                                                         : stopsPerTile;
    // Written as a negation so that a count that is not a number also ends here. Three stops over
    // four tiles make 9 when reflected and 12 when repeated.
    if (!(stopCount <= MaxStops)) {
        return expanded;
    }

    const std::vector<GradientStop> forwards = std::exchange(expanded.stops, {});
    const std::vector<GradientStop> backwards = ReversedStops(forwards);
    for (int tile = RoundDouble(tiles.first); tile <= tiles.last; ++tile) {
        // Padding puts down the stops of tile 0 only, but squeezed into its share of the whole
        // range; completing the stops afterwards fills both sides.
        if (gradient.spread == GradientSpread::Pad && tile != 0) {
            continue;
        }
        const bool mirrors = gradient.spread == GradientSpread::Reflect;
        // Odd tiles run backwards. The test is against 0 because the remainder of a negative odd
        // number is -1 in C++.
        const auto stops = std::span(mirrors && tile % 2 != 0 ? backwards : forwards);
        for (const GradientStop& stop : stops.subspan(mirrors && tile > tiles.first ? 1 : 0)) {
            // With tiles -1 to 2, the stop at 0.5 of tile 1 lands at (1 + 1 + 0.5) / 4 = 0.625.
            expanded.stops.push_back({static_cast<float>((tile - tiles.first + stop.offset) / tileCount), stop.color});
        }
    }
    expanded.stops = expanded.CompleteStops();

    const PointF axis = gradient.end - gradient.start;
    // For tiles -1 to 2 the start moves back by one axis length and the end forward by two, which
    // makes the axis four tiles long.
    expanded.start = gradient.start + axis * static_cast<float>(tiles.first);
    expanded.end = gradient.end + axis * static_cast<float>(tiles.last);
    expanded.radii = gradient.radii * static_cast<float>(tileCount);
    return expanded;
}

}  // namespace vesk
