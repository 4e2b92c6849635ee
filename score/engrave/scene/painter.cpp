/*
 * Draws glyphs, paths, lines and text on a canvas in one colour. Deriving a painter only changes
 * the copy's transform; the canvas receives it in Target, just before something is drawn.
 * Polygons, circles and crescents are turned into paths that end in the path version of Fill,
 * which drops empty ones without touching the canvas.
 */
#include "score/engrave/scene/painter.h"

#include <algorithm>

#include "score/engrave/symbols/glyph_cache.h"
#include "vesk/image/hsl_colour.h"

namespace varnelo {
namespace {

StrokeStyle StyleOf(Pen pen) {
    switch (pen) {
        case Pen::Square:
            return {.startCap = LineCap::Square, .endCap = LineCap::Square, .lineJoin = LineJoin::Bevel};
        case Pen::Round:
            return {.startCap = LineCap::Round,
                    .endCap = LineCap::Round,
                    .dashCap = DashCap::Round,
                    .lineJoin = LineJoin::Round};
        case Pen::Dashed: {
            // Builds on the round pen, so the line's ends and joins stay rounded while the dashes
            // between them are cut flat.
            StrokeStyle style = StyleOf(Pen::Round);
            style.dashCap = DashCap::Flat;
            style.dashStyle = DashStyle::Dash;
            return style;
        }
        default:
            return {};
    }
}

}  // namespace

Painter Painter::At(PointF origin) const {
    Painter moved = *this;
    moved.transform_.Translate(origin.x, origin.y);
    return moved;
}

Painter Painter::Scaled(float x, float y) const {
    Painter scaled = *this;
    scaled.transform_.PreScale(x, y);
    return scaled;
}

Painter Painter::Rotated(float radians) const {
    Painter rotated = *this;
    rotated.transform_.Rotate(radians);
    return rotated;
}

Canvas& Painter::Target() const {
    // Painters can share a canvas, so the transform is set again for each drawing. A reference
    // kept while another painter draws is left in that painter's coordinates.
    canvas_->SetTransform(transform_);
    return *canvas_;
}

void Painter::Fill(Glyph glyph) const {
    Fill(GetGlyphPath(glyph));
}

void Painter::Fill(const GraphicsPath& path) const {
    if (!path.IsEmpty()) {
        Target().FillPath(colour_, path);
    }
}

void Painter::Fill(const RectF& rect) const {
    if (!rect.IsEmpty()) {
        Target().FillRect(colour_, rect.left, rect.top, rect.Width(), rect.Height());
    }
}

void Painter::FillPolygon(std::span<const PointF> corners) const {
    GraphicsPath path;
    path.AddPolygon(corners);
    Fill(path);
}

void Painter::FillCircle(PointF centre, float radius) const {
    static const GraphicsPath unitCircle = [] {
        GraphicsPath path;
        path.AddCircle(0, 0, 1);
        return path;
    }();
    // The circle is built once and reused at every size. At comes before Scaled so that the centre
    // is not multiplied by the radius.
    At(centre).Scaled(radius).Fill(unitCircle);
}

void Painter::Repeat(Glyph glyph, int count, PointF step) const {
    // No page holds more; a damaged file may ask for billions.
    constexpr int maxCount = 10'000;
    // A count of zero or less draws nothing. Three glyphs with a step of (2, 0) land at x 0, 2 and
    // 4.
    for (int i = 0; i < std::min(count, maxCount); ++i) {
        At(step * static_cast<float>(i)).Fill(glyph);
    }
}

void Painter::Line(PointF from, PointF to, float width, Pen pen) const {
    if (pen == Pen::Flat) {
        Target().DrawLine(from, to, colour_, width);
    } else {
        Polyline(std::array{from, to}, width, pen);
    }
}

void Painter::Polyline(std::span<const PointF> points, float width, Pen pen) const {
    if (points.size() >= 2) {
        GraphicsPath path;
        path.AddLines(points);
        Stroke(path, width, pen);
    }
}

void Painter::Stroke(const GraphicsPath& path, float width, Pen pen) const {
    const StrokeStyle style = StyleOf(pen);
    Target().StrokePath(colour_, path, width, &style);
}

void Painter::Crescent(const Bezier& curve) const {
    const auto [start, control1, control2, end] = curve;
    // The two edges share their ends and part at the control points. Shifting both control points
    // moves a Bézier's middle by three quarters of the shift, so with a normal of length 1 the
    // fill is 2 × 0.75 × 0.02 = 0.03 thick there, and the stroke below brings it to 0.05.
    const PointF swell = ChordNormal(start, end) * ThinLineWidth;
    GraphicsPath path;
    path.AddBezierPoints(start, control1 + swell, control2 + swell, end);
    // Runs back from end to start, hence the reversed control points.
    path.BezierTo(control2 - swell, control1 - swell, start);
    Fill(path);
    // Gives the tips their thickness, as the filled edges meet there in a point.
    Stroke(path, ThinLineWidth, Pen::Round);
}

void Painter::Text(std::wstring_view text, const FontSpec& font, const RectF& box, TextAlign horizontal,
                   TextAlign vertical) const {
    if (!text.empty()) {
        Canvas& canvas = Target();
        canvas.SetFont(font);
        canvas.DrawText(colour_, text, {.hAlign = horizontal, .vAlign = vertical, .wrap = false, .clip = false}, box);
    }
}

Color LighterShade(Color colour) {
    HslColour shade = RgbToHsl(colour);
    // Lightness 0.3 becomes 0.6. The limits lift black from 0 to 0.5, which doubling alone would
    // leave black, and hold white at 0.8.
    shade.lightness = std::clamp(shade.lightness * 2, 0.5, 0.8);
    return HslToRgb(shade);
}

}  // namespace varnelo
