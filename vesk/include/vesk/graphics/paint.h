#pragma once

#include <vector>

#include "vesk/core/color.h"
#include "vesk/core/geometry.h"

namespace vesk {

enum class PaintKind { None, Solid, LinearGradient, RadialGradient };

/// What a gradient shows beyond its ends: its end colours, mirrored copies or plain copies.
enum class GradientSpread { Pad, Reflect, Repeat };

struct GradientStop {
    float offset = 0;  ///< 0 at the start (the centre of a radial gradient), 1 at the end (the rim).
    Color color{};
};

/// What a shape is filled or stroked with. A Color converts to a solid paint.
struct Paint {
    Paint() = default;
    Paint(const Color& solid) : kind(PaintKind::Solid), color(solid) {}

    bool IsGradient() const { return kind == PaintKind::LinearGradient || kind == PaintKind::RadialGradient; }

    /// The same paint in its plainest form: a gradient of one stop is solid, one without stops is no paint.
    Paint Simplified() const;

    /// The gradient's colour at an offset from 0 to 1. There must be a stop.
    Color ColorAt(float offset) const;
    /// The stops in rising order from exactly 0 to exactly 1. There must be a stop.
    std::vector<GradientStop> CompleteStops() const;

    PaintKind kind = PaintKind::None;
    Color color{};
    PointF start{};  ///< Linear: where offset 0 lies. Radial: the centre of the ellipse.
    PointF end{};    ///< Linear: where offset 1 lies.
    PointF radii{};  ///< Radial.
    PointF focus{};  ///< Radial: where offset 0 lies, relative to the centre.
    std::vector<GradientStop> stops{};
    GradientSpread spread = GradientSpread::Reflect;
    Matrix4 transform{};  ///< From the gradient's coordinates to the shape's.
};

Paint MakeLinearGradientBrush(const Color& startColor, const Color& endColor, PointF start, PointF end,
                              GradientSpread spread = GradientSpread::Reflect);

/// The centre colour lies at `centre` minus `offset`; the surround colour lies on the ellipse and beyond it.
Paint MakeRadialGradientBrush(PointF centre, float radiusX, float radiusY, const Color& centreColor,
                              const Color& surroundColor, PointF offset = {});

}  // namespace vesk
