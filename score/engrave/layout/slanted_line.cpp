/*
 * Fits a line to a run of points, then shifts it clear of them. PointsAlong makes the points,
 * whose x starts at 0, and Following needs at least one of them.
 */
#include "score/engrave/layout/slanted_line.h"

#include <numbers>

#include "score/engrave/layout/note_geometry.h"

namespace varnelo {

SlantedLine SlantedLine::Following(std::span<const PointF> points, float startY) {
    constexpr float SteepestAngle = std::numbers::pi_v<float> / 9;
    // A single point has no trend, and dividing by its x would fail.
    if (IsNearZero(points.back().x)) return {startY, 0};
    float weightedAngles = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const PointF step = points[i] - points[i - 1];
        weightedAngles += step.x * std::atan2(step.y, step.x);
    }
    // Dividing by the point count flattens the mean angle: two points that rise at 10 degrees give
    // 5.
    const float angle = weightedAngles / points.back().x / static_cast<float>(points.size());
    return {startY, std::tan(std::clamp(angle, -SteepestAngle, SteepestAngle))};
}

void SlantedLine::Clear(std::span<const PointF> points, bool below) {
    for (const PointF point : points) {
        // Each point is tested against the line as already moved, so one pass is enough.
        const float overshoot = point.y - At(point.x);
        startY += below ? std::max(overshoot, 0.0f) : std::min(overshoot, 0.0f);
    }
}

std::vector<PointF> PointsAlong(std::span<Event* const> events, const std::function<float(const Event&)>& heightOf) {
    std::vector<PointF> points;
    points.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const float x = i == 0 ? 0 : points.back().x + HorizontalDistance(*events[i - 1], *events[i]);
        points.push_back({x, heightOf(*events[i])});
    }
    return points;
}

}  // namespace varnelo
