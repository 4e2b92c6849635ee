/*
 * Answers geometric questions about segments and cubic curves, and builds curves from control
 * offsets. The functions keep no state. Flattening halves a curve until its pieces are nearly
 * straight, while crossings with a vertical line come from solving the cubic for the curve's
 * parameter and evaluating the curve there.
 */
#include "score/engrave/scene/curve_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnelo {
namespace {

constexpr float FlatnessTolerance = 50;  // Square pixels.
// Allows 2^8 = 256 pieces at most.
constexpr int MaxSubdivisions = 8;

float Dot(PointF a, PointF b) {
    return a.x * b.x + a.y * b.y;
}

float Cross(PointF a, PointF b) {
    return a.x * b.y - a.y * b.x;
}

PointF Middle(PointF a, PointF b) {
    return (a + b) / 2;
}

// Adds inner points only, first half before second, so that they stay in curve order;
// FlattenBezier supplies the two ends.
void SubdivideBezier(const Bezier& curve, int depth, std::vector<PointF>& points) {
    if (depth == 0) {
        return;
    }
    const auto [q0, q1, q2, q3] = curve;
    const PointF between = Middle(q1, q2);
    // Each cross product is twice the area of a triangle between an end and both control points,
    // so a straight curve gives 0. For (0, 0), (10, 2), (20, 2), (30, 0) the sum is 20 + 20 = 40,
    // which counts as flat.
    if (std::abs(Cross(q1 - q0, q2 - q0)) + std::abs(Cross(q1 - q3, q2 - q3)) < FlatnessTolerance) {
        points.push_back(between);
        return;
    }
    const PointF first = Middle(Middle(q0, q1), between);
    const PointF second = Middle(between, Middle(q2, q3));
    const PointF split = Middle(first, second);
    SubdivideBezier({q0, Middle(q0, q1), first, split}, depth - 1, points);
    SubdivideBezier({split, second, Middle(q2, q3), q3}, depth - 1, points);
}

bool IsNegligible(double value) {
    return std::abs(value) < PositionTolerance;
}

std::vector<double> QuadraticRoots(double a2, double a1, double a0) {
    // Dividing by a tiny leading coefficient would blow up, so the equation drops to a linear one,
    // and to no roots if that vanishes too.
    if (IsNegligible(a2)) {
        return IsNegligible(a1) ? std::vector<double>{} : std::vector{-a0 / a1};
    }
    const double discriminant = a1 * a1 - 4 * a2 * a0;
    if (discriminant > 0) {
        return {(-a1 - std::sqrt(discriminant)) / (2 * a2), (-a1 + std::sqrt(discriminant)) / (2 * a2)};
    }
    return IsNegligible(discriminant) ? std::vector{-a1 / (2 * a2)} : std::vector<double>{};
}

/// Cardano's method, on the depressed cubic u^3 + p u + q.
std::vector<double> CubicRoots(double a3, double a2, double a1, double a0) {
    using namespace std::numbers;
    if (IsNegligible(a3)) {
        return QuadraticRoots(a2, a1, a0);
    }
    // Putting t = u + shift removes the square term, so the shift is added back to each root.
    const double shift = -a2 / (3 * a3);
    const double p = (3 * a3 * a1 - a2 * a2) / (3 * a3 * a3);
    const double q = (2 * a2 * a2 * a2 - 9 * a3 * a2 * a1 + 27 * a3 * a3 * a0) / (27 * a3 * a3 * a3);
    const double discriminant = p * p * p / 27 + q * q / 4;
    if (discriminant > 0) {
        const double root = std::sqrt(discriminant);
        return {std::cbrt(-q / 2 + root) + std::cbrt(-q / 2 - root) + shift};
    }
    // With no positive discriminant, p can only reach 0 here together with q: a triple root.
    // Returning now also avoids a division by zero below.
    if (p >= 0) {
        return {shift};
    }
    const double r = std::sqrt(-p);
    const double size = 2 * inv_sqrt3 * r;
    // Three real roots, found by trigonometry. Rounding could push the ratio just past 1, where
    // asin gives NaN, hence the clamp. For p = -1 and q = 0 the angle is 0 and the roots are 0, -1
    // and 1 before the shift.
    const double angle = std::asin(std::clamp(q * 1.5 * sqrt3 / (-p * r), -1.0, 1.0)) / 3;
    return {size * std::sin(angle) + shift, -size * std::sin(angle + pi / 3) + shift,
            size * std::cos(angle + pi / 6) + shift};
}

}  // namespace

RectF BoundingBox(std::span<const PointF> points) {
    if (points.empty()) {
        return {};
    }
    // Starts at the first point, since an empty box at the origin would pull the origin in.
    RectF box = RectF::FromSize(points.front().x, points.front().y, 0, 0);
    for (const PointF point : points) {
        box.IncludePoint(point);
    }
    return box;
}

PointF NearestPointOnSegment(PointF point, PointF a, PointF b) {
    const PointF direction = b - a;
    const float along = Dot(direction, point - a);
    // Also catches a segment of no length, so the division below never meets a zero. For (0, 0) to
    // (10, 0) and point (4, 3), `along` is 40 of 100, which gives (4, 0).
    if (along <= 0) {
        return a;
    }
    const float squaredLength = Dot(direction, direction);
    return along > squaredLength ? b : a + direction * (along / squaredLength);
}

bool PointNearSegment(PointF a, PointF b, PointF point, float tolerance) {
    const PointF gap = point - NearestPointOnSegment(point, a, b);
    return Dot(gap, gap) <= tolerance * tolerance;
}

// Cuts the segment to the columns it shares with the rectangle, then compares heights there;
// touching counts. From (0, 0) to (10, 10), columns 4 to 6 give heights 4 to 6, which miss a
// rectangle from 8 to 9.
bool SegmentMeetsRect(PointF p0, PointF p1, const RectF& rect) {
    const float left = std::max(std::min(p0.x, p1.x), rect.left);
    const float right = std::min(std::max(p0.x, p1.x), rect.right);
    if (right < left) {
        return false;
    }
    float yLeft = p0.y;
    float yRight = p1.y;
    // A nearly vertical segment has no usable slope, so its full height is compared.
    if (!NearlyEqual(p0.x, p1.x)) {
        const float slope = (p1.y - p0.y) / (p1.x - p0.x);
        yLeft = p0.y + slope * (left - p0.x);
        yRight = p0.y + slope * (right - p0.x);
    }
    return std::min(std::max(yLeft, yRight), rect.bottom) >= std::max(std::min(yLeft, yRight), rect.top);
}

PointF ChordNormal(PointF from, PointF to) {
    return PointF{to.y - from.y, from.x - to.x}.Normalized();
}

PointF BezierPoint(const Bezier& curve, float t) {
    const float u = 1 - t;
    return curve[0] * (u * u * u) + curve[1] * (3 * t * u * u) + curve[2] * (3 * t * t * u) + curve[3] * (t * t * t);
}

std::vector<PointF> FlattenBezier(const Bezier& curve) {
    std::vector<PointF> points{curve.front()};
    SubdivideBezier(curve, MaxSubdivisions, points);
    points.push_back(curve.back());
    return points;
}

std::vector<float> BezierYAtX(float x, const Bezier& curve) {
    // Measured from the start, so that the coefficients keep their precision far along a system.
    const double x1 = curve[1].x - curve[0].x;
    const double x2 = curve[2].x - curve[0].x;
    const double x3 = curve[3].x - curve[0].x;
    std::vector<float> heights;
    for (const double root : CubicRoots(3 * x1 - 3 * x2 + x3, 3 * x2 - 6 * x1, 3 * x1, curve[0].x - x)) {
        const auto t = static_cast<float>(root);
        // Roots outside 0 to 1 belong to the cubic's continuation beyond the drawn curve.
        if (t > PositionTolerance && t < 1 - PositionTolerance) {
            heights.push_back(BezierPoint(curve, t).y);
        }
    }
    return heights;
}

// The end's x is negative to reach back towards the start. From (0, 0) to (10, 0), offsets (0.2,
// 0.6) and (-0.2, 0.6) give (2, -0.6) and (8, -0.6).
Bezier ControlPointsFromOffsets(PointF start, PointF startOffset, PointF end, PointF endOffset) {
    const PointF chord = end - start;
    const PointF normal = ChordNormal(start, end);
    return {start, start + chord * startOffset.x + normal * startOffset.y,
            end + chord * endOffset.x + normal * endOffset.y, end};
}

CurveControls DefaultCurveControls(PointF start, PointF end, bool below) {
    constexpr float along = 0.2f;
    constexpr float maxHeight = 0.6f;
    // Short slurs stay flatter: a chord of 0.9 gives 0.3, and from 1.8 on the height stays at 0.6.
    const float height = std::min((end - start).Length() / 3, maxHeight);
    const float across = below ? -height : height;
    return {{along, across}, {-along, across}};
}

}  // namespace varnelo
