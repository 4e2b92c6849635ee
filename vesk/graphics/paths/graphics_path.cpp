/*
 * Builds paths of moves, lines, cubic curves and closes, and answers questions about them. Copies
 * of a path can share one outline, which Edit() duplicates before a change. Drawing goes through
 * ResumeFigure() or ConnectTo(), which supply the Move that a figure has to begin with; arcs,
 * ellipses and quadratics are reduced to BezierTo(). Hit tests, widening and the flattened bounds
 * work on Contours.
 */
#include "vesk/graphics/graphics_path.h"

#include <numbers>

#include "contours.h"
#include "stroker.h"

namespace vesk {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;
constexpr float FullTurn = 360;
constexpr float DegreesPerArcSegment = 45;

/// An ellipse that is walked by its eccentric angle, in radians.
struct EllipseFrame {
    PointF centre;
    double radiusX;
    double radiusY;
    double rotation;

    PointF Turned(double x, double y) const {
        return {static_cast<float>(x * std::cos(rotation) - y * std::sin(rotation)),
                static_cast<float>(x * std::sin(rotation) + y * std::cos(rotation))};
    }
    PointF At(double angle) const { return centre + Turned(radiusX * std::cos(angle), radiusY * std::sin(angle)); }
    PointF Derivative(double angle) const { return Turned(-radiusX * std::sin(angle), radiusY * std::cos(angle)); }

    // Converts an angle measured at the centre to the eccentric angle of the same point. With
    // radii 2 and 1, 45 degrees becomes atan2(2, 1), about 63.4 degrees, where x and y are both
    // about 0.894.
    double FromPolar(float degrees) const {
        const double polar = degrees * RadiansPerDegree;
        return std::atan2(radiusX * std::sin(polar), radiusY * std::cos(polar));
    }

    void AppendSegment(GraphicsPath& path, double from, double to, PointF end) const {
        // The remainder takes the short way round where atan2 wraps: from 170 to -170 degrees is
        // 20, not -340. A segment must therefore span less than half a turn.
        const auto reach = static_cast<float>(4.0 / 3 * std::tan(std::remainder(to - from, 2 * Pi) / 4));
        path.BezierTo(At(from) + Derivative(from) * reach, end - Derivative(to) * reach, end);
    }
};

Contours Flattened(const GraphicsPath& path, float flatness) {
    Contours contours;
    contours.AddPath(path, {}, flatness);
    return contours;
}

/// Fine enough for a path of any size, for questions that come without a flatness.
float RelativeFlatness(const GraphicsPath& path) {
    const RectF bounds = path.GetBounds();
    // A path 10 wide and 10 high gives 0.01 before the limits apply; the lower one keeps a path
    // without extent from asking for zero flatness.
    return std::clamp((bounds.Width() + bounds.Height()) / 2000, 1e-6f, GraphicsPath::DefaultFlatness);
}

}  // namespace

std::span<const PathVerb> GraphicsPath::Verbs() const {
    return outline_ ? outline_->verbs : std::span<const PathVerb>();
}

std::span<const PointF> GraphicsPath::Points() const {
    return outline_ ? outline_->points : std::span<const PointF>();
}

std::optional<PointF> GraphicsPath::GetLastPoint() const {
    return IsEmpty() ? std::nullopt : std::optional(Points().back());
}

GraphicsPath::Outline& GraphicsPath::Edit() {
    // The count is 0 without an outline and above 1 when a copy shares it. Spans from Verbs() and
    // Points() taken before an edit may be left dangling by it.
    if (outline_.use_count() != 1) {
        outline_ = outline_ ? std::make_shared<Outline>(*outline_) : std::make_shared<Outline>();
    }
    return *outline_;
}

void GraphicsPath::Reset() {
    outline_.reset();
    figureOpen_ = false;
}

void GraphicsPath::CloseFigure() {
    if (!IsEmpty() && Verbs().back() != PathVerb::Close) {
        Edit().verbs.push_back(PathVerb::Close);
    }
    figureOpen_ = false;
}

void GraphicsPath::MoveTo(PointF point) {
    Outline& outline = Edit();
    // A Move straight after a Move replaces it, so no empty figure is left between them.
    if (!outline.verbs.empty() && outline.verbs.back() == PathVerb::Move) {
        outline.points.back() = point;
    } else {
        outline.verbs.push_back(PathVerb::Move);
        outline.points.push_back(point);
    }
    outline.figureStart = point;
    figureOpen_ = true;
}

// Readies the path for a drawing verb; false means there is no current point and the verb is
// dropped. When no figure is open it adds a Move: to the start of the closed figure after a Close,
// otherwise to the last point.
bool GraphicsPath::ResumeFigure() {
    if (IsEmpty()) {
        return false;
    }
    if (!figureOpen_) {
        MoveTo(Verbs().back() == PathVerb::Close ? outline_->figureStart : Points().back());
    }
    return true;
}

// Joins a shape to the open figure with a line, or starts a figure at the point. A shape that
// begins where the last ended adds no zero-length line.
void GraphicsPath::ConnectTo(PointF point) {
    if (!figureOpen_ || IsEmpty()) {
        MoveTo(point);
    } else if (Points().back() != point) {
        LineTo(point);
    }
}

void GraphicsPath::LineTo(PointF end) {
    if (ResumeFigure()) {
        Outline& outline = Edit();
        outline.verbs.push_back(PathVerb::Line);
        outline.points.push_back(end);
    }
}

void GraphicsPath::BezierTo(PointF control1, PointF control2, PointF end) {
    if (ResumeFigure()) {
        Outline& outline = Edit();
        outline.verbs.push_back(PathVerb::Bezier);
        outline.points.insert(outline.points.end(), {control1, control2, end});
    }
}

void GraphicsPath::QuadTo(PointF control, PointF end) {
    // Resuming comes first because it can change the last point, from which the first control
    // point is computed. From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are
    // (2, 2) and (4, 2).
    if (ResumeFigure()) {
        BezierTo((Points().back() + control * 2) / 3, (end + control * 2) / 3, end);
    }
}

void GraphicsPath::AddLineBetween(PointF from, PointF to) {
    ConnectTo(from);
    LineTo(to);
}

void GraphicsPath::AddLines(std::span<const PointF> points) {
    if (points.empty()) {
        return;
    }
    ConnectTo(points.front());
    for (const PointF point : points.subspan(1)) {
        LineTo(point);
    }
}

void GraphicsPath::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    AddBezierPoints({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4});
}

void GraphicsPath::AddBezierPoints(PointF start, PointF control1, PointF control2, PointF end) {
    ConnectTo(start);
    BezierTo(control1, control2, end);
}

void GraphicsPath::AddQuadratic(PointF start, PointF control, PointF end) {
    ConnectTo(start);
    QuadTo(control, end);
}

void GraphicsPath::AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle,
                          float rotation) {
    // Adds at most one turn: -90 becomes 270, but -400 becomes -40 and is clamped to 0.
    const float start = std::clamp(startAngle < 0 ? startAngle + FullTurn : startAngle, 0.0f, FullTurn);
    const float sweep = std::clamp(sweepAngle, -FullTurn, FullTurn);
    const PointF radii{std::abs(width) / 2, std::abs(height) / 2};
    const EllipseFrame ellipse{PointF{x, y} + radii, radii.x, radii.y,
                               std::clamp(rotation, -FullTurn, FullTurn) * RadiansPerDegree};

    const int segments = CeilFloat(std::abs(sweep) / DegreesPerArcSegment);
    double from = ellipse.FromPolar(start);
    if (segments > 0) {
        ConnectTo(ellipse.At(from));
    }
    for (int segment = 1; segment <= segments; ++segment) {
        // Steps are 45 degrees as seen from the centre, with a shorter last one: a sweep of 100
        // ends segments at 45, 90 and 100.
        const float swept = std::min(static_cast<float>(segment) * DegreesPerArcSegment, std::abs(sweep));
        const double to = ellipse.FromPolar(start + std::copysign(swept, sweep));
        ellipse.AppendSegment(*this, from, to, ellipse.At(to));
        from = to;
    }
}

void GraphicsPath::ArcTo(PointF radii, float rotation, bool largeArc, bool clockwise, PointF end) {
    if (!ResumeFigure() || Points().back() == end) {
        return;
    }
    if (radii.x == 0 || radii.y == 0) {
        LineTo(end);
        return;
    }
    const PointF start = Points().back();
    EllipseFrame ellipse{{}, std::abs(radii.x), std::abs(radii.y), rotation * RadiansPerDegree};

    // Half the chord, in the frame where the ellipse is the unit circle. Radii too small to span it grow.
    const PointF half = (start - end) / 2;
    double x = (half.x * std::cos(ellipse.rotation) + half.y * std::sin(ellipse.rotation)) / ellipse.radiusX;
    double y = (half.y * std::cos(ellipse.rotation) - half.x * std::sin(ellipse.rotation)) / ellipse.radiusY;
    const double growth = std::max(std::hypot(x, y), 1.0);
    ellipse.radiusX *= growth;
    ellipse.radiusY *= growth;
    x /= growth;
    y /= growth;

    // The centre lies at right angles to the half chord, sqrt(1 - d * d) from its middle when the
    // half chord has length d. For d = 0.6 the factor is 1.333 and the distance 0.8. The inner max
    // absorbs rounding when d is 1.
    const double side = (largeArc == clockwise ? -1 : 1) * std::sqrt(std::max(1 / (x * x + y * y) - 1, 0.0));
    const double centreX = side * y;
    const double centreY = -side * x;
    ellipse.centre = (start + end) / 2 + ellipse.Turned(centreX * ellipse.radiusX, centreY * ellipse.radiusY);

    const double first = std::atan2(y - centreY, x - centreX);
    double sweep = std::atan2(-y - centreY, -x - centreX) - first;
    if (clockwise ? sweep < 0 : sweep > 0) {
        sweep += clockwise ? 2 * Pi : -2 * Pi;
    }
    // The small allowance keeps a quarter turn that rounds to just over 2 eighths from taking a
    // third segment.
    const int segments = std::max(RoundDouble(std::ceil(std::abs(sweep) / (Pi / 4) - 1e-6)), 1);
    for (int segment = 1; segment <= segments; ++segment) {
        const double to = first + sweep * segment / segments;
        ellipse.AppendSegment(*this, to - sweep / segments, to, segment == segments ? end : ellipse.At(to));
    }
}

void GraphicsPath::AddEllipse(float centreX, float centreY, float radiusX, float radiusY) {
    const EllipseFrame ellipse{{centreX, centreY}, radiusX, radiusY, 0};
    MoveTo(ellipse.At(0));
    for (int quarter = 1; quarter <= 4; ++quarter) {
        // The last quarter ends at angle 0 rather than a full turn, so its end matches the first
        // point exactly.
        const double to = quarter % 4 * Pi / 2;
        ellipse.AppendSegment(*this, to - Pi / 2, to, ellipse.At(to));
    }
    CloseFigure();
}

void GraphicsPath::AddRectangle(float x, float y, float width, float height) {
    AddPolygon(std::array<PointF, 4>{{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}});
}

void GraphicsPath::AddRoundedRectangle(const RectF& rect, float radiusX, float radiusY) {
    // Diameters are limited separately: radii of 15 in a 100 by 20 rectangle give corners 30 wide
    // and 20 high. ConnectTo() inside AddArc() draws the sides between them.
    const float width = std::min(2 * radiusX, rect.Width());
    const float height = std::min(2 * radiusY, rect.Height());
    if (width <= 0 || height <= 0) {
        AddRectangle(rect.left, rect.top, rect.Width(), rect.Height());
        return;
    }
    StartFigure();
    AddArc(rect.left, rect.top, width, height, 180, 90);
    AddArc(rect.right - width, rect.top, width, height, 270, 90);
    AddArc(rect.right - width, rect.bottom - height, width, height, 0, 90);
    AddArc(rect.left, rect.bottom - height, width, height, 90, 90);
    CloseFigure();
}

void GraphicsPath::AddPolygon(std::span<const PointF> points) {
    if (!points.empty()) {
        StartFigure();
        AddLines(points);
        CloseFigure();
    }
}

void GraphicsPath::AddPath(const GraphicsPath& other, bool connect) {
    if (other.IsEmpty()) {
        return;
    }
    const GraphicsPath source = other;  // Keeps its points should `other` be this path.
    // The source's first verb is a Move, replaced here by a new one or by a line, so the copying
    // below skips it and its point.
    connect ? ConnectTo(source.Points().front()) : MoveTo(source.Points().front());
    Outline& outline = Edit();
    outline.verbs.insert(outline.verbs.end(), source.Verbs().begin() + 1, source.Verbs().end());
    outline.points.insert(outline.points.end(), source.Points().begin() + 1, source.Points().end());
    // With a single Move the figure's start is already known here; with more, the last figure
    // began inside the source.
    if (std::ranges::count(source.Verbs(), PathVerb::Move) > 1) {
        outline.figureStart = source.outline_->figureStart;
    }
    figureOpen_ = source.figureOpen_;
}

// Control points count too, so a curve may lie well inside these bounds.
RectF GraphicsPath::GetBounds() const {
    return BoundsOfPoints(Points());
}

RectF GraphicsPath::GetFlattenedBounds(float flatness) const {
    return BoundsOfPoints(Flattened(*this, std::min(flatness, RelativeFlatness(*this))).Points());
}

RectF GraphicsPath::GetWidenedBounds(const StrokeStyle* style, float width) const {
    const GraphicsPath widened = Widened(style, width, RelativeFlatness(*this));
    // A width that is not positive widens to nothing, and the bounds of the bare line are given
    // instead.
    return widened.IsEmpty() ? GetFlattenedBounds() : widened.GetBounds();
}

std::vector<PointF> GraphicsPath::FlattenToPoints(float flatness) const {
    const Contours contours = Flattened(*this, flatness);
    return {contours.Points().begin(), contours.Points().end()};
}

GraphicsPath GraphicsPath::Widened(const StrokeStyle* style, float width, float flatness) const {
    Contours outline;
    WidenContours(Flattened(*this, flatness), style, width, flatness, outline);
    GraphicsPath widened(FillMode::Winding);
    for (const Contours::Figure& figure : outline.Figures()) {
        widened.AddPolygon(outline.PointsOf(figure));
    }
    return widened;
}

bool GraphicsPath::Contains(PointF point) const {
    int winding = 0;
    Flattened(*this, RelativeFlatness(*this)).ForEachEdge([&](PointF from, PointF to) {
        const bool downwards = from.y <= point.y;
        // Counts edges that cross the ray going right from the point. Treating a height equal to
        // the point's as above it makes a vertex on the ray count once, not twice, where the
        // outline passes through. Inside a square drawn clockwise only the right side counts,
        // giving 1.
        if (downwards != (to.y <= point.y) && (CrossProduct(to - from, point - from) > 0) == downwards) {
            winding += downwards ? 1 : -1;
        }
    });
    return fillMode_ == FillMode::Winding ? winding != 0 : winding % 2 != 0;
}

void GraphicsPath::Transform(const Matrix4& matrix) {
    if (IsEmpty()) {
        return;
    }
    Outline& outline = Edit();
    for (PointF& point : outline.points) {
        point = matrix.TransformPoint(point);
    }
    // ResumeFigure() reads this after a Close, so it must move with the points.
    outline.figureStart = matrix.TransformPoint(outline.figureStart);
}

void GraphicsPath::Translate(float dx, float dy) {
    Transform(Matrix4::Affine(1, 0, 0, 1, dx, dy));
}

void GraphicsPath::ScaleXY(float sx, float sy) {
    Transform(Matrix4::Affine(sx, 0, 0, sy, 0, 0));
}

void GraphicsPath::Rotate(float radians) {
    Transform(Matrix4::Affine(std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0));
}

void GraphicsPath::RotateMinus30() {
    Rotate(-std::numbers::pi_v<float> / 6);
}

}  // namespace vesk
