/*
 * Turns matrices, paths, paints and stroke styles into GDI+ objects held by unique handles. A
 * gradient is first expanded over the bounds to be painted and then becomes a line or path
 * gradient brush; the radial kind gets its rim from MakeGpPath. A pen is created from a finished
 * brush and styled afterwards.
 */
#include "gdiplus_objects.h"

#include "../gradient_tiles.h"

namespace vesk {
namespace {

/// Gradient stops as the two arrays that GDI+ takes.
struct PresetBlend {
    explicit PresetBlend(std::span<const GradientStop> stops) {
        for (const GradientStop& stop : stops) {
            colors.push_back(stop.color.Argb());
            positions.push_back(stop.offset);
        }
    }
    INT Count() const { return static_cast<INT>(colors.size()); }

    std::vector<Gdiplus::ARGB> colors;
    std::vector<Gdiplus::REAL> positions;
};

Gdiplus::PointF ToGpPoint(PointF point) {
    return {point.x, point.y};
}

UniqueGpBrush MakeLinearBrush(const Paint& gradient) {
    const PresetBlend blend(gradient.stops);
    const Gdiplus::PointF start = ToGpPoint(gradient.start);
    const Gdiplus::PointF end = ToGpPoint(gradient.end);
    Gdiplus::GpLineGradient* brush = nullptr;
    // The two end colours are only needed to create the brush, as the preset blend below replaces
    // them. Reading front and back requires at least one stop. Any spread but Repeat is mirrored.
    flat::GdipCreateLineBrush(
        &start, &end, blend.colors.front(), blend.colors.back(),
        gradient.spread == GradientSpread::Repeat ? Gdiplus::WrapModeTile : Gdiplus::WrapModeTileFlipXY, &brush);
    flat::GdipSetLinePresetBlend(brush, blend.colors.data(), blend.positions.data(), blend.Count());
    // Appended to the transform the brush already has, so that the paint's own transform acts
    // last.
    flat::GdipMultiplyLineTransform(brush, MakeGpMatrix(gradient.transform).get(), Gdiplus::MatrixOrderAppend);
    return UniqueGpBrush(brush);
}

UniqueGpBrush MakeRadialBrush(const Paint& gradient) {
    // A path gradient runs from its rim to its centre.
    const PresetBlend blend(ReversedStops(gradient.stops));
    // The focus is an offset from the centre of the ellipse, not a point of its own.
    const Gdiplus::PointF focus = ToGpPoint(gradient.start + gradient.focus);
    GraphicsPath rim;
    rim.AddEllipse(gradient.start.x, gradient.start.y, gradient.radii.x, gradient.radii.y);
    Gdiplus::GpPathGradient* brush = nullptr;
    flat::GdipCreatePathGradientFromPath(MakeGpPath(rim).get(), &brush);
    flat::GdipSetPathGradientCenterPoint(brush, &focus);
    // Clamped, the brush paints nothing beyond its rim, so the gradient must already have been
    // expanded over the bounds.
    flat::GdipSetPathGradientWrapMode(brush, Gdiplus::WrapModeClamp);
    flat::GdipSetPathGradientPresetBlend(brush, blend.colors.data(), blend.positions.data(), blend.Count());
    flat::GdipSetPathGradientTransform(brush, MakeGpMatrix(gradient.transform).get());
    return UniqueGpBrush(brush);
}

void ApplyStyle(Gdiplus::GpPen* pen, const StrokeStyle& style) {
    // Our codes are those of GDI+, but for the dash caps. A code that names nothing counts as the first.
    const auto known = [](auto code, auto last) {
        // Codes below zero or above the last become 0: if the last is 3, then 2 stays 2, while 7
        // and -1 turn into 0. This keeps the casts below within the values GDI+ knows.
        return code < decltype(code){} || code > last ? 0 : static_cast<int>(code);
    };
    const Gdiplus::DashCap dashCap = style.dashCap == DashCap::Round      ? Gdiplus::DashCapRound
                                     : style.dashCap == DashCap::Triangle ? Gdiplus::DashCapTriangle
                                                                          : Gdiplus::DashCapFlat;
    flat::GdipSetPenLineCap197819(pen, static_cast<Gdiplus::LineCap>(known(style.startCap, LineCap::Triangle)),
                                  static_cast<Gdiplus::LineCap>(known(style.endCap, LineCap::Triangle)), dashCap);
    flat::GdipSetPenLineJoin(pen, static_cast<Gdiplus::LineJoin>(known(style.lineJoin, LineJoin::MiterClipped)));
    flat::GdipSetPenMiterLimit(pen, style.miterLimit);

    std::vector<float> pattern = style.DashPattern();
    // With no pattern the pen remains solid, as GDI+ creates it.
    if (!pattern.empty()) {
        constexpr float shortestDash = 0.001f;  // GDI+ refuses zero.
        for (float& length : pattern) {
            length = std::max(length, shortestDash);
        }
        flat::GdipSetPenDashArray(pen, pattern.data(), static_cast<INT>(pattern.size()));
        flat::GdipSetPenDashOffset(pen, style.dashOffset);
    }
}

}  // namespace

UniqueGpMatrix MakeGpMatrix(const Matrix4& matrix) {
    const auto& m = matrix.m;
    UniqueGpMatrix made;
    // A flat transform needs six of the sixteen values: m[0], m[1], m[4] and m[5] scale, rotate
    // and shear, m[12] and m[13] move. Depth and perspective are dropped.
    flat::GdipCreateMatrix2(m[0], m[1], m[4], m[5], m[12], m[13], made.put());
    return made;
}

UniqueGpPath MakeGpPath(const GraphicsPath& path) {
    std::vector<Gdiplus::PointF> points;
    std::ranges::transform(path.Points(), std::back_inserter(points), ToGpPoint);
    std::vector<BYTE> types;
    // Types must stay in step with points: Move and Line account for one point each and Bezier for
    // three. Close has no point and only flags the last one, so it cannot come first in a path.
    for (const PathVerb verb : path.Verbs()) {
        if (verb == PathVerb::Close) {
            types.back() |= Gdiplus::PathPointTypeCloseSubpath;
        } else if (verb == PathVerb::Bezier) {
            types.insert(types.end(), 3, Gdiplus::PathPointTypeBezier);
        } else {
            types.push_back(verb == PathVerb::Move ? Gdiplus::PathPointTypeStart : Gdiplus::PathPointTypeLine);
        }
    }
    // GDI+ refuses a path that ends in a figure of one point.
    if (!types.empty() && (types.back() & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart) {
        // The mask above ignores a close flag, so a lone point that was closed goes too. Its entry
        // in points remains but is not read, since the count passed below is that of types.
        types.pop_back();
    }

    const auto mode = path.GetFillMode() == FillMode::Winding ? Gdiplus::FillModeWinding : Gdiplus::FillModeAlternate;
    UniqueGpPath made;
    // A path without points is created empty, with no arrays to hand over.
    if (types.empty()) {
        flat::GdipCreatePath(mode, made.put());
    } else {
        flat::GdipCreatePath2(points.data(), types.data(), static_cast<INT>(types.size()), mode, made.put());
    }
    return made;
}

UniqueGpBrush MakeGpBrush(const Paint& paint, const RectF& bounds) {
    if (paint.IsGradient()) {
        // GDI+ brushes repeat, mirror or stop by their own rules, so the tiles needed to fill the
        // bounds are put into the stops and geometry beforehand.
        const Paint expanded = ExpandGradientTiles(paint, bounds);
        return paint.kind == PaintKind::LinearGradient ? MakeLinearBrush(expanded) : MakeRadialBrush(expanded);
    }
    Gdiplus::GpSolidFill* brush = nullptr;
    flat::GdipCreateSolidFill(paint.color.Argb(), &brush);
    return UniqueGpBrush(brush);
}

UniqueGpPen MakeGpPen(Gdiplus::GpBrush* brush, float width, const StrokeStyle* style) {
    UniqueGpPen pen;
    // In world units the width of the line scales with the transform of the graphics object.
    flat::GdipCreatePen2(brush, width, Gdiplus::UnitWorld, pen.put());
    // Without a style the pen keeps the GDI+ defaults: solid, with flat caps and mitred joins.
    if (style) {
        ApplyStyle(pen.get(), *style);
    }
    return pen;
}

}  // namespace vesk
