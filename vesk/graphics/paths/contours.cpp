/*
 * Turns paths into straight-line figures and measures point sets. AddPath() feeds transformed
 * points into one shared array, and EndFigure() marks off the run added since the previous figure,
 * so figures lie in order with no gaps.
 */
#include "contours.h"

namespace vesk {

void Contours::Clear() {
    points_.clear();
    figures_.clear();
}

void Contours::EndFigure(bool closed) {
    const size_t first = figures_.empty() ? 0 : figures_.back().first + figures_.back().count;
    if (points_.size() > first) {
        figures_.push_back({first, points_.size() - first, closed});
    }
}

void Contours::AddPath(const GraphicsPath& path, const Matrix4& transform, float flatness) {
    const PointF* point = path.Points().data();
    for (const PathVerb verb : path.Verbs()) {
        switch (verb) {
            case PathVerb::Move:
                // A Move ends a figure that was left open, then falls through to add its own point
                // as the first of the next.
                EndFigure(false);
                [[fallthrough]];
            case PathVerb::Line:
                Add(transform.TransformPoint(*point++));
                break;
            case PathVerb::Bezier:
                AddBezier(transform.TransformPoint(point[0]), transform.TransformPoint(point[1]),
                          transform.TransformPoint(point[2]), flatness);
                point += 3;
                break;
            case PathVerb::Close:
                EndFigure(true);
                break;
        }
    }
    EndFigure(false);
}

void Contours::AddBezier(PointF control1, PointF control2, PointF end, float flatness) {
    constexpr int maxSteps = 256;
    // The curve starts at the last point added, which is already transformed, so a point must be
    // there.
    const PointF start = points_.back();
    // With n equal steps a cubic strays at most 3/4 of its largest second difference, divided by n squared.
    const PointF firstBend = start - control1 * 2 + control2;
    const PointF secondBend = control1 - control2 * 2 + end;
    const float bend = std::max(firstBend.Length(), secondBend.Length());
    // A bend of 12 with flatness 0.25 gives sqrt(36) = 6 steps.
    const int steps = std::clamp(CeilFloat(std::sqrt(0.75f * bend / flatness)), 1, maxSteps);

    const PointF linear = (control1 - start) * 3;
    const PointF square = firstBend * 3;
    const PointF cube = secondBend - firstBend;
    for (int step = 1; step < steps; ++step) {
        const float t = static_cast<float>(step) / static_cast<float>(steps);
        Add(start + (linear + (square + cube * t) * t) * t);
    }
    // The end is added as given, so rounding in the polynomial cannot shift it.
    Add(end);
}

void Contours::Transform(const Matrix4& transform) {
    for (PointF& point : points_) {
        point = transform.TransformPoint(point);
    }
}

RectF BoundsOfPoints(std::span<const PointF> points) {
    if (points.empty()) {
        return {};
    }
    // Starting from the first point keeps the origin out of the bounds.
    RectF bounds = RectF::FromSize(points[0].x, points[0].y, 0, 0);
    for (const PointF point : points) {
        bounds.IncludePoint(point);
    }
    return bounds;
}

}  // namespace vesk
