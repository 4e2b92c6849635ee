/*
 * Draws a soft shadow around a sheet from nine pieces: four straight bands, the rounded sheet
 * itself and four quarter rings at the corners. Bands and corners take their fading from the same
 * table of stops, so the shades meet where the pieces join. The sheet area is filled with the
 * shadow colour too, so the page has to be painted after it.
 */
#include "vesk/graphics/page_shadow.h"

namespace vesk {
namespace {

constexpr float Reach = 25;
constexpr float CornerRadius = 1;
constexpr float QuarterTurn = 90;

/// The shadow fades from the sheet's edge, which lies at `edge` of the gradient, to the gradient's end.
std::vector<GradientStop> FadingStops(const Color& color, float edge) {
    struct Step {
        float distance;
        float strength;
    };
    // An alpha of 200 falls to 100 after a quarter of the way, to 20 after three quarters and to 0
    // at the end, steep near the sheet and flat further out.
    constexpr Step steps[] = {{0, 1}, {0.25f, 0.5f}, {0.75f, 0.1f}, {1, 0}};
    std::vector<GradientStop> stops;
    for (const Step& step : steps) {
        stops.push_back({std::lerp(edge, 1.0f, step.distance),
                         color.WithAlpha(static_cast<uint8_t>(RoundFloat(color.alpha * step.strength)))});
    }
    return stops;
}

/// The band beside the sheet's edge from `from` to `to`.
void DrawShadowBand(GraphicsContext& context, PointF from, PointF to, PointF outwards, const Color& color) {
    // The two colours only serve to build the brush; its stops are replaced at once.
    Paint paint = MakeLinearGradientBrush(color, color, from, from + outwards * Reach);
    paint.stops = FadingStops(color, 0);
    // For the upper and left bands this corner lies above or left of the start, which gives a
    // rectangle with swapped edges. FillRectWithBrush puts them in order.
    const PointF corner = to + outwards * Reach;
    context.FillRectWithBrush({from.x, from.y, corner.x, corner.y}, paint);
}

void DrawShadowCorner(GraphicsContext& context, PointF centre, const Color& color, float startAngle) {
    constexpr float outerRadius = Reach + CornerRadius;
    GraphicsPath ring;
    const auto addArc = [&](float radius, float from, float sweep) {
        ring.AddArc(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius, from, sweep);
    };
    addArc(outerRadius, startAngle, QuarterTurn);
    // The inner arc runs back the other way, so that the two arcs enclose a quarter ring and do
    // not cross.
    addArc(CornerRadius, startAngle + QuarterTurn, -QuarterTurn);
    Paint paint = MakeRadialGradientBrush(centre, outerRadius, outerRadius, color, color);
    // The radial gradient starts at the centre, inside the sheet. Its edge lies at 1/26 of the
    // outer radius, which leaves the same 25 units for fading as in the bands.
    paint.stops = FadingStops(color, CornerRadius / outerRadius);
    context.FillPath(paint, ring);
}

}  // namespace

void DrawPageShadow(const RectF& sheet, GraphicsContext& context, const Color& color) {
    // Smoothing would leave seams between the pieces.
    const AliasedScope aliased(context);
    // The corners of this smaller rectangle are the centres of the rings. The bands stop level
    // with them, so that no spot is shaded twice, which would show as a darker patch with a
    // translucent colour.
    const RectF inner = sheet.Inflated(-CornerRadius);
    DrawShadowBand(context, {inner.left, sheet.top}, {inner.right, sheet.top}, {0, -1}, color);
    DrawShadowBand(context, {inner.left, sheet.bottom}, {inner.right, sheet.bottom}, {0, 1}, color);
    DrawShadowBand(context, {sheet.left, inner.top}, {sheet.left, inner.bottom}, {-1, 0}, color);
    DrawShadowBand(context, {sheet.right, inner.top}, {sheet.right, inner.bottom}, {1, 0}, color);

    GraphicsPath rounded;
    rounded.AddRoundedRectangle(sheet, CornerRadius, CornerRadius);
    context.FillPath(color, rounded);

    // Angles grow clockwise on a y axis that points down, so 0 to 90 degrees is the lower right
    // quarter, and the other corners follow in that direction.
    DrawShadowCorner(context, inner.BottomRight(), color, 0);
    DrawShadowCorner(context, {inner.left, inner.bottom}, color, QuarterTurn);
    DrawShadowCorner(context, inner.TopLeft(), color, 2 * QuarterTurn);
    DrawShadowCorner(context, {inner.right, inner.top}, color, 3 * QuarterTurn);
}

}  // namespace vesk
