/*
 * Tests a point against shapes by taking the shapes into the point's coordinates, so the point
 * itself never changes; At, Scaled and Rotated return copies with an adjusted transform.
 */
#include "score/engrave/scene/hit_probe.h"

#include <algorithm>

namespace varnelo {

HitProbe HitProbe::At(PointF origin) const {
    HitProbe moved = *this;
    moved.transform_.Translate(origin.x, origin.y);
    return moved;
}

HitProbe HitProbe::Scaled(float factor) const {
    HitProbe scaled = *this;
    scaled.transform_.PreScale(factor, factor);
    return scaled;
}

HitProbe HitProbe::Rotated(float radians) const {
    HitProbe rotated = *this;
    rotated.transform_.Rotate(radians);
    return rotated;
}

bool HitProbe::IsIn(const RectF& rect, float minPixelWidth) const {
    const RectF pixels = transform_.TransformRect(rect);
    // The widening is split over both sides: 2 pixels with a minimum of 6 gains 2 left and 2
    // right. Emptiness is judged before it, or an empty rectangle could be hit.
    return !rect.IsEmpty() && pixels.Inflated(std::max(minPixelWidth - pixels.Width(), 0.0f) / 2, 0).Contains(point_);
}

bool HitProbe::IsNearLine(PointF from, PointF to, float distance) const {
    return PointNearSegment(transform_.TransformPoint(from), transform_.TransformPoint(to), point_,
                            distance * transform_.ScaleFactors().x);
}

bool HitProbe::IsNearPolyline(std::span<const PointF> points, float distance) const {
    const auto isNear = [&](PointF from, PointF to) { return IsNearLine(from, to, distance); };
    // Each pair of neighbours is one segment, and the search stops at the first within reach.
    // Fewer than two points form no pair and are never hit.
    return std::ranges::adjacent_find(points, isNear) != points.end();
}

bool HitProbe::IsNearCurve(const Bezier& curve, float distance) const {
    Bezier pixels;
    std::ranges::transform(curve, pixels.begin(), [&](PointF point) { return transform_.TransformPoint(point); });
    // The curve is in pixels by now, so a fresh probe takes over and the distance is converted
    // beforehand.
    return HitProbe(point_, {}).IsNearPolyline(FlattenBezier(pixels), distance * transform_.ScaleFactors().x);
}

}  // namespace varnelo
