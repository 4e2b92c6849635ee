/*
 * Turns flattened lines into the outline of a pen stroke. WidenContours() hands figures one by one
 * to a Stroker, which drops repeated points, splits the line into dashes if the style has them,
 * and traces joins and caps into the output Contours. Edges are traced on the left of the
 * direction of travel; the other side comes from reversing the points and tracing again. Pieces
 * may overlap, so the result needs non-zero filling.
 */
#include "stroker.h"

#include <numbers>
#include <numeric>

namespace vesk {

// Dash and gap lengths in turn, as multiples of the pen width; empty means solid. The size is
// always even, since StrokeDashes() reads entries in pairs.
std::vector<float> StrokeStyle::DashPattern() const {
    switch (dashStyle) {
        case DashStyle::Dash:
            return {3, 1};
        case DashStyle::Dot:
            return {1, 1};
        case DashStyle::DashDot:
            return {3, 1, 1, 1};
        case DashStyle::DashDotDot:
            return {3, 1, 1, 1, 1, 1};
        case DashStyle::Custom:
            break;
        default:
            return {};
    }
    const bool anyNegative = std::ranges::any_of(dashArray, [](float length) { return !(length >= 0); });
    if (anyNegative || std::reduce(dashArray.begin(), dashArray.end()) <= 0) {
        return {};
    }
    std::vector<float> pattern = dashArray;
    if (pattern.size() % 2 != 0) {
        // An odd list is repeated, which swaps dashes and gaps in the second half: {2, 1, 3}
        // becomes {2, 1, 3, 2, 1, 3}.
        pattern.insert(pattern.end(), dashArray.begin(), dashArray.end());
    }
    return pattern;
}

namespace {

/// A figure that would take more dashes than this is drawn solid.
constexpr double MaxDashes = 20000;

/// A figure without repeated points, and the distance along it of each.
struct MeasuredLine {
    std::vector<PointF> points;
    std::vector<double> distances;

    void Append(PointF point) {
        const float step = points.empty() ? 0 : (point - points.back()).Length();
        // Skipping repeats keeps segments longer than zero, so that they have a direction to
        // normalize.
        if (points.empty() || step > 0) {
            distances.push_back(points.empty() ? 0 : distances.back() + step);
            points.push_back(point);
        }
    }

    /// The index of the point that ends the segment at a distance.
    size_t SegmentAt(double distance) const {
        // Needs two points and gives 1 to size - 1, even for distances off the line. With
        // distances 0, 10 and 25, 4 gives 1 and 10 gives 2, the segment that starts there.
        return static_cast<size_t>(std::upper_bound(distances.begin() + 1, distances.end() - 1, distance) -
                                   distances.begin());
    }

    PointF DirectionOf(size_t segment) const { return (points[segment] - points[segment - 1]).Normalized(); }

    PointF PointAt(double distance) const {
        const size_t segment = SegmentAt(distance);
        return points[segment - 1] + DirectionOf(segment) * static_cast<float>(distance - distances[segment - 1]);
    }
};

/// Traces the edge of a stroke: along its left side, round the end, and back along the other side.
class Stroker {
public:
    // The arc step follows from a chord's greatest distance to its arc, about radius * step * step
    // / 8. Radius 8 and flatness 0.25 give 0.5 radians. The style and outline are held by
    // reference and must outlive the object.
    Stroker(const StrokeStyle& style, float width, float flatness, Contours& outline)
        : style_(style),
          pattern_(style.DashPattern()),
          radius_(width / 2),
          arcStep_(std::clamp(2 * std::sqrt(2 * flatness / radius_), 0.05f, 0.8f)),
          outline_(outline) {}

    void Stroke(std::span<const PointF> points, bool closed) {
        MeasuredLine line;
        for (const PointF point : points) {
            line.Append(point);
        }
        if (closed) {
            line.Append(points.front());
        }
        if (line.points.size() < 2) {
            // A lone point that was not closed leaves no mark; a closed one or a run of equal
            // points becomes a dot.
            if (closed || points.size() > 1) {
                AddDot(points.front(), {1, 0}, style_.startCap, style_.endCap);
            }
        } else if (!StrokeDashes(line)) {
            closed ? StrokeClosed(line.points) : StrokeOpen(line.points, style_.startCap, style_.endCap);
        }
    }

private:
    PointF Left(PointF direction) const { return {direction.y * radius_, -direction.x * radius_}; }

    bool StrokeDashes(const MeasuredLine& line) {
        const double width = 2.0 * radius_;
        const double period = width * std::reduce(pattern_.begin(), pattern_.end(), 0.0);
        const double length = line.distances.back();
        // An empty pattern has period 0 and is refused here, as is NaN. The estimate counts
        // pattern entries: length 1000 at width 1 with {3, 1} gives 1000 / 4 * 2 = 500.
        if (!(period > 0 && length / period * static_cast<double>(pattern_.size()) < MaxDashes)) {
            return false;
        }
        const double phase = std::fmod(style_.dashOffset * width, period);
        // Starts at or before 0, less than a period back. With width 2 and {3, 1} the period is 8:
        // offset 1 starts at -2, offset -1 at -6.
        double from = phase < 0 ? -phase - period : -phase;
        for (size_t index = 0; from < length; index = (index + 2) % pattern_.size()) {
            const double to = from + pattern_[index] * width;
            if (to > 0) {
                StrokeDash(line, from, to);
            }
            from = to + pattern_[index + 1] * width;
        }
        return true;
    }

    void StrokeDash(const MeasuredLine& line, double from, double to) {
        const double length = line.distances.back();
        // Only dashes that reach an end of the line take the line's own caps; cuts between are
        // flat unless the dash cap overrides both.
        LineCap startCap = from <= 0 ? style_.startCap : LineCap::Flat;
        LineCap endCap = to >= length ? style_.endCap : LineCap::Flat;
        if (style_.dashCap == DashCap::Round || style_.dashCap == DashCap::Triangle) {
            // These caps lie within the length of their dash.
            startCap = endCap = style_.dashCap == DashCap::Round ? LineCap::Round : LineCap::Triangle;
            // A dash 12 long with radius 2 shrinks to 8, and its caps fill the rest; one shorter
            // than the pen width shrinks to a dot.
            const double inset = std::min<double>(radius_, (to - from) / 2);
            from += inset;
            to -= inset;
        }
        from = std::clamp(from, 0.0, length);
        to = std::clamp(to, from, length);

        MeasuredLine dash;
        dash.Append(line.PointAt(from));
        for (size_t index = line.SegmentAt(from); line.distances[index] < to; ++index) {
            dash.Append(line.points[index]);
        }
        dash.Append(line.PointAt(to));
        if (dash.points.size() < 2 || to - from < radius_ / 1000) {
            AddDot(dash.points.front(), line.DirectionOf(line.SegmentAt(from)), startCap, endCap);
        } else {
            StrokeOpen(dash.points, startCap, endCap);
        }
    }

    void StrokeOpen(std::vector<PointF>& points, LineCap startCap, LineCap endCap) {
        // Left side and end cap first, then the reversed line and the start cap, as one figure;
        // the second reversal restores the order.
        for (const LineCap cap : {endCap, startCap}) {
            AddJoins(points);
            AddCap(points.back(), (points.back() - points[points.size() - 2]).Normalized(), cap);
            std::ranges::reverse(points);
        }
        outline_.EndFigure(true);
    }

    /// The last point equals the first.
    void StrokeClosed(std::vector<PointF>& points) {
        // Repeating the second point gives the shared first corner a join. The two passes run in
        // opposite directions, so their windings can cancel in the middle and leave it unfilled.
        points.push_back(points[1]);
        for (int side = 0; side < 2; ++side) {
            AddJoins(points);
            outline_.EndFigure(true);
            std::ranges::reverse(points);
        }
    }

    void AddDot(PointF point, PointF direction, LineCap startCap, LineCap endCap) {
        AddCap(point, direction, endCap);
        AddCap(point, -direction, startCap);
        outline_.EndFigure(true);
    }

    void AddJoins(std::span<const PointF> points) {
        for (size_t index = 1; index + 1 < points.size(); ++index) {
            AddJoin(points[index], points[index] - points[index - 1], points[index + 1] - points[index]);
        }
    }

    void AddJoin(PointF corner, PointF incoming, PointF outgoing) {
        const PointF before = incoming.Normalized();
        const PointF after = outgoing.Normalized();
        const float sine = CrossProduct(before, after);
        const float cosine = DotProduct(before, after);
        const bool inner = sine < 0;
        // On the inner side the edges meet only if both segments are longer than radius * tan(turn
        // / 2); otherwise the outline goes through the corner itself. A full reversal has cosine
        // -1 and fails either test, which keeps the division by 1 + cosine away from zero.
        const bool edgesMeet =
            inner ? -sine * radius_ < (1 + cosine) * std::min(incoming.Length(), outgoing.Length()) : IsMitred(cosine);
        if (edgesMeet) {
            outline_.Add(corner + (Left(before) + Left(after)) / (1 + cosine));
            return;
        }
        outline_.Add(corner + Left(before));
        if (inner) {
            outline_.Add(corner);
        } else if (style_.lineJoin == LineJoin::Round) {
            AddArc(corner, Left(before), std::atan2(std::abs(sine), cosine));
        }
        outline_.Add(corner + Left(after));
    }

    bool IsMitred(float cosine) const {
        const bool mitres = style_.lineJoin != LineJoin::Round && style_.lineJoin != LineJoin::Bevel;
        const float limit = std::max(style_.miterLimit, 1.0f);
        // Mitre length over pen width is sqrt(2 / (1 + cosine)). A right angle needs a limit of
        // about 1.414: 1.5 gives 2.25 and passes, 1.4 gives 1.96 and is bevelled.
        return mitres && (1 + cosine) * limit * limit >= 2;
    }

    void AddCap(PointF end, PointF direction, LineCap cap) {
        const PointF left = Left(direction);
        const PointF tip = end + direction * radius_;
        outline_.Add(end + left);
        if (cap == LineCap::Square) {
            outline_.Add(tip + left);
            outline_.Add(tip - left);
        } else if (cap == LineCap::Triangle) {
            outline_.Add(tip);
        } else if (cap == LineCap::Round) {
            AddArc(end, left, std::numbers::pi_v<float>);
        }
        outline_.Add(end - left);
    }

    /// The points between the two ends of a clockwise arc.
    void AddArc(PointF centre, PointF from, float sweep) {
        const int steps = CeilFloat(sweep / arcStep_);
        // The ends are left to the caller; a half turn at 0.5 radians takes 7 steps and adds 6
        // points.
        for (int step = 1; step < steps; ++step) {
            const float angle = sweep * static_cast<float>(step) / static_cast<float>(steps);
            outline_.Add(centre + from * std::cos(angle) + PointF{-from.y, from.x} * std::sin(angle));
        }
    }

    const StrokeStyle& style_;
    std::vector<float> pattern_;
    float radius_;
    float arcStep_;  ///< Radians.
    Contours& outline_;
};

}  // namespace

void WidenContours(const Contours& lines, const StrokeStyle* style, float width, float flatness, Contours& outline) {
    if (!(width > 0)) {
        return;
    }
    // A named default, because the Stroker keeps a reference to its style.
    const StrokeStyle plain;
    Stroker stroker(style ? *style : plain, width, flatness, outline);
    for (const Contours::Figure& figure : lines.Figures()) {
        stroker.Stroke(lines.PointsOf(figure), figure.closed);
    }
}

}  // namespace vesk
