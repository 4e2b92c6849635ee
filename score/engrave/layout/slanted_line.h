#pragma once

#include <span>
#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// A beam or a tuplet's bracket. Staff units: x from its first event, y down from the top line.
struct SlantedLine {
    /// Starts at a height and follows the trend of the points, at a gentler angle and never more than 20 degrees.
    static SlantedLine Following(std::span<const PointF> points, float startY);

    float At(float x) const { return startY + slope * x; }
    /// Moves the line down, or up, until no point lies beyond it.
    void Clear(std::span<const PointF> points, bool below);

    float startY = 0;
    float slope = 0;
};

/// A point for each of a run of events, at the height that the function gives for it.
std::vector<PointF> PointsAlong(std::span<Event* const> events, const std::function<float(const Event&)>& heightOf);

}  // namespace varnelo
