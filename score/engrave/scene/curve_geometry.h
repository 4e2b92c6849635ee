#pragma once

#include <array>
#include <span>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/core/geometry.h"

// Segments and cubic curves, for hit tests and for keeping slurs clear of notes.

namespace varnelo {

constexpr RectF Scaled(const RectF& rect, float factor) {
    return {rect.left * factor, rect.top * factor, rect.right * factor, rect.bottom * factor};
}

constexpr RectF Moved(const RectF& rect, PointF offset) {
    return rect.OffsetCopy(offset.x, offset.y);
}

/// All zero without points.
RectF BoundingBox(std::span<const PointF> points);

PointF NearestPointOnSegment(PointF point, PointF a, PointF b);
bool PointNearSegment(PointF a, PointF b, PointF point, float tolerance);
bool SegmentMeetsRect(PointF p0, PointF p1, const RectF& rect);

/// The unit vector at right angles to a chord. It points up the page when the chord runs to the right.
PointF ChordNormal(PointF from, PointF to);

/// A cubic Bézier curve: start, two control points, end.
using Bezier = std::array<PointF, 4>;

PointF BezierPoint(const Bezier& curve, float t);

/// A polyline that follows the curve closely enough for a hit test when the points are pixels.
std::vector<PointF> FlattenBezier(const Bezier& curve);

/// The heights at which the curve crosses the vertical line through x. Its two ends do not count.
std::vector<float> BezierYAtX(float x, const Bezier& curve);

/// The curve from `start` to `end`. In each control offset, x is a fraction of the chord, measured from that end, and
/// y is a distance along ChordNormal.
Bezier ControlPointsFromOffsets(PointF start, PointF startOffset, PointF end, PointF endOffset);

struct CurveControls {
    PointF start;
    PointF end;
};

/// The control offsets of a slur that nothing is in the way of. Staff units.
CurveControls DefaultCurveControls(PointF start, PointF end, bool below);

}  // namespace varnelo
