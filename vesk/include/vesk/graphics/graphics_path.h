#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/geometry.h"
#include "vesk/graphics/stroke_style.h"

namespace vesk {

/// Alternate is the even-odd rule, Winding the non-zero rule.
enum class FillMode { Alternate, Winding };

/// One step of a path. Move and Line take one point, Bezier takes three, Close none.
enum class PathVerb : uint8_t { Move, Line, Bezier, Close };

/// An outline of lines and cubic Bezier curves.
///
/// Copies share their points until one of them changes, so copying is cheap and any number of threads may draw a path
/// that nobody changes. The Add operations continue the open figure, with a connecting line when they start elsewhere.
class GraphicsPath {
public:
    static constexpr float DefaultFlatness = 0.25f;

    GraphicsPath() = default;
    explicit GraphicsPath(FillMode mode) : fillMode_(mode) {}

    FillMode GetFillMode() const { return fillMode_; }
    void SetFillMode(FillMode mode) { fillMode_ = mode; }
    bool IsEmpty() const { return Points().empty(); }
    std::span<const PathVerb> Verbs() const;
    std::span<const PointF> Points() const;
    std::optional<PointF> GetLastPoint() const;

    void Reset();
    void StartFigure() { figureOpen_ = false; }
    void CloseFigure();
    /// Starts a new figure at the point.
    void MoveTo(PointF point);
    /// These three go on from the last point (after CloseFigure: from the start of that figure), and do nothing to an
    /// empty path.
    void LineTo(PointF end);
    void BezierTo(PointF control1, PointF control2, PointF end);
    void QuadTo(PointF control, PointF end);

    void AddLine(float x1, float y1, float x2, float y2) { AddLineBetween({x1, y1}, {x2, y2}); }
    void AddLineBetween(PointF from, PointF to);
    void AddLines(std::span<const PointF> points);
    void AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    void AddBezierPoints(PointF start, PointF control1, PointF control2, PointF end);
    void AddQuadratic(PointF start, PointF control, PointF end);
    /// An arc of the ellipse in the box, turned about its centre by `rotation`. Angles are polar, in degrees, clockwise
    /// on screen from the positive x axis.
    void AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle, float rotation = 0);
    /// An elliptical arc from the last point to `end`, as SVG path data describes one.
    void ArcTo(PointF radii, float rotation, bool largeArc, bool clockwise, PointF end);

    /// These add a closed figure of their own.
    void AddCircle(float centreX, float centreY, float radius) { AddEllipse(centreX, centreY, radius, radius); }
    void AddEllipse(float centreX, float centreY, float radiusX, float radiusY);
    void AddRectangle(float x, float y, float width, float height);
    void AddRoundedRectangle(const RectF& rect, float radiusX, float radiusY);
    void AddPolygon(std::span<const PointF> points);
    void AddPath(const GraphicsPath& other, bool connect = false);

    /// Bounds of all points, control points included; all zero for an empty path.
    RectF GetBounds() const;
    /// Bounds of the outline itself. Flatness is the largest error allowed, in the path's units.
    RectF GetFlattenedBounds(float flatness = DefaultFlatness) const;
    RectF GetWidenedBounds(const StrokeStyle* style, float width) const;
    std::vector<PointF> FlattenToPoints(float flatness = DefaultFlatness) const;
    /// The area that a pen of this width covers, as a path to fill.
    GraphicsPath Widened(const StrokeStyle* style, float width, float flatness) const;
    /// Whether filling the path covers the point.
    bool Contains(PointF point) const;

    void Transform(const Matrix4& matrix);
    void Translate(float dx, float dy);
    void ScaleXY(float sx, float sy);
    /// About the origin; positive is clockwise on screen.
    void Rotate(float radians);
    void RotateMinus30();

private:
    struct Outline {
        std::vector<PathVerb> verbs;
        std::vector<PointF> points;
        PointF figureStart{};
    };

    Outline& Edit();
    void ConnectTo(PointF point);
    bool ResumeFigure();

    std::shared_ptr<Outline> outline_;
    FillMode fillMode_ = FillMode::Alternate;
    bool figureOpen_ = false;
};

}  // namespace vesk
