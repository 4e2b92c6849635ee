#pragma once

#include <span>
#include <vector>

#include "vesk/graphics/graphics_path.h"

namespace vesk {

/// Figures of straight lines, stored back to back so that one object can be refilled without allocating.
class Contours {
public:
    struct Figure {
        size_t first = 0;
        size_t count = 0;
        bool closed = false;
    };

    void Clear();
    void Add(PointF point) { points_.push_back(point); }
    /// Makes a figure of the points added since the last one, if there are any.
    void EndFigure(bool closed);

    /// Appends a transformed path. Flatness is the largest error allowed, after the transform.
    void AddPath(const GraphicsPath& path, const Matrix4& transform, float flatness);
    void Transform(const Matrix4& transform);

    std::span<const Figure> Figures() const { return figures_; }
    std::span<const PointF> Points() const { return points_; }
    std::span<const PointF> PointsOf(const Figure& figure) const {
        return Points().subspan(figure.first, figure.count);
    }

    /// Calls `visit(from, to)` for every side of every figure, as if all were closed.
    template <class Visit>
    void ForEachEdge(Visit&& visit) const {
        for (const Figure& figure : figures_) {
            const auto points = PointsOf(figure);
            PointF previous = points.back();
            for (const PointF point : points) {
                visit(previous, point);
                previous = point;
            }
        }
    }

private:
    void AddBezier(PointF control1, PointF control2, PointF end, float flatness);

    std::vector<PointF> points_;
    std::vector<Figure> figures_;
};

/// All zero for no points.
RectF BoundsOfPoints(std::span<const PointF> points);

constexpr float DotProduct(PointF a, PointF b) {
    return a.x * b.x + a.y * b.y;
}

/// Positive when b turns clockwise from a on screen.
constexpr float CrossProduct(PointF a, PointF b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace vesk
