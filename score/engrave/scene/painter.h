#pragma once

#include <span>
#include <string_view>

#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/symbols/glyph.h"
#include "vesk/graphics/canvas.h"

namespace varnelo {

// Line widths, in staff units.
inline constexpr float ThinLineWidth = 0.02f;     ///< Staff lines, ledger lines, stems.
inline constexpr float MarkingLineWidth = 0.03f;  ///< Hairpins and the lines of brackets.

/// The radius of an augmentation or staccato dot, in staff units.
inline constexpr float DotRadius = 1.0f / 24;

enum class Pen { Flat, Square, Round, Dashed };

/// Draws on a canvas in one colour and one coordinate system. A cheap value: derive others from it as needed.
class Painter {
public:
    Painter(Canvas& canvas, const Matrix4& transform, Color colour)
        : canvas_(&canvas), transform_(transform), colour_(colour) {}

    [[nodiscard]] Painter At(PointF origin) const;
    [[nodiscard]] Painter Scaled(float factor) const { return Scaled(factor, factor); }
    [[nodiscard]] Painter Scaled(float x, float y) const;
    [[nodiscard]] Painter Rotated(float radians) const;
    [[nodiscard]] Painter Coloured(Color colour) const { return {*canvas_, transform_, colour}; }

    Color Colour() const { return colour_; }
    bool ForOutput() const { return canvas_->forOutput; }

    void Fill(Glyph glyph) const;
    void Fill(const GraphicsPath& path) const;
    void Fill(const RectF& rect) const;
    void FillPolygon(std::span<const PointF> corners) const;
    void FillCircle(PointF centre, float radius) const;
    /// The glyph `count` times, first at the origin and then each a step further.
    void Repeat(Glyph glyph, int count, PointF step) const;

    void Line(PointF from, PointF to, float width, Pen pen = Pen::Flat) const;
    void Polyline(std::span<const PointF> points, float width, Pen pen = Pen::Flat) const;
    void Stroke(const GraphicsPath& path, float width, Pen pen = Pen::Flat) const;
    /// The body of a slur or tie: thickest in the middle, with rounded tips. Staff units.
    void Crescent(const Bezier& curve) const;

    /// The box only places the text, which is neither wrapped nor cut off.
    void Text(std::wstring_view text, const FontSpec& font, const RectF& box, TextAlign horizontal = TextAlign::Near,
              TextAlign vertical = TextAlign::Near) const;
    void CentredText(std::wstring_view text, const FontSpec& font, const RectF& box) const {
        Text(text, font, box, TextAlign::Centre, TextAlign::Centre);
    }

    /// The canvas, set to this coordinate system.
    Canvas& Target() const;

private:
    Canvas* canvas_;
    Matrix4 transform_;
    Color colour_;
};

/// The same hue, light enough to read as switched off.
Color LighterShade(Color colour);

}  // namespace varnelo
