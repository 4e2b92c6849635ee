#pragma once

#include <span>

#include "score/engrave/scene/curve_geometry.h"

namespace varnelo {

/// A point on the screen that is compared with shapes given in an object's own coordinates.
class HitProbe {
public:
    /// The transform takes the object's coordinates to those of the point.
    HitProbe(PointF point, const Matrix4& transform) : point_(point), transform_(transform) {}

    [[nodiscard]] HitProbe At(PointF origin) const;
    [[nodiscard]] HitProbe Scaled(float factor) const;
    [[nodiscard]] HitProbe Rotated(float radians) const;

    /// Edges count; an empty rectangle is never hit. On the screen it counts as at least `minPixelWidth` wide.
    bool IsIn(const RectF& rect, float minPixelWidth = 0) const;
    bool IsNearLine(PointF from, PointF to, float distance) const;
    bool IsNearPolyline(std::span<const PointF> points, float distance) const;
    bool IsNearCurve(const Bezier& curve, float distance) const;

private:
    PointF point_;
    Matrix4 transform_;
};

}  // namespace varnelo
