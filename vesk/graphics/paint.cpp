/*
 * Builds gradient paints and reduces or samples their colour stops. Simplified() turns a gradient
 * that cannot vary into a plain colour, while ColorAt() and CompleteStops() read the stop list
 * directly and need at least one stop in it.
 */
#include "vesk/graphics/paint.h"

namespace vesk {

Paint Paint::Simplified() const {
    if (!IsGradient()) {
        return *this;
    }
    if (stops.empty()) {
        return {};
    }
    // The negated test also counts radii that are NaN as no extent; such a gradient takes its last
    // stop's colour.
    const bool hasNoExtent = kind == PaintKind::LinearGradient ? start == end : !(radii.x > 0 && radii.y > 0);
    return stops.size() == 1 || hasNoExtent ? Paint(stops.back().color) : *this;
}

Color Paint::ColorAt(float offset) const {
    // The first stop beyond the offset is taken, so where stops share an offset the last of them
    // wins, and the division below cannot be by zero. With red 0 at 0 and 200 at 1, offset 0.25
    // gives 50.
    const auto after = std::ranges::find_if(stops, [&](const GradientStop& stop) { return stop.offset > offset; });
    if (after == stops.begin() || after == stops.end()) {
        return after == stops.begin() ? stops.front().color : stops.back().color;
    }
    const GradientStop& before = *(after - 1);
    const float share = (offset - before.offset) / (after->offset - before.offset);
    const auto mix = [&](uint8_t Color::*channel) {
        return static_cast<uint8_t>(RoundDouble(std::lerp(before.color.*channel, after->color.*channel, share)));
    };
    return {mix(&Color::red), mix(&Color::green), mix(&Color::blue), mix(&Color::alpha)};
}

std::vector<GradientStop> Paint::CompleteStops() const {
    std::vector<GradientStop> complete;
    if (stops.front().offset > 0) {
        complete.push_back({0, stops.front().color});
    }
    for (const GradientStop& stop : stops) {
        // Offsets never step back: 0.2, 0.6, 0.4 become 0, 0.2, 0.6, 0.6, 1.
        const float floor = complete.empty() ? 0 : complete.back().offset;
        complete.push_back({std::clamp(stop.offset, floor, 1.0f), stop.color});
    }
    if (complete.back().offset < 1) {
        complete.push_back({1, stops.back().color});
    }
    return complete;
}

Paint MakeLinearGradientBrush(const Color& startColor, const Color& endColor, PointF start, PointF end,
                              GradientSpread spread) {
    Paint paint;
    paint.kind = PaintKind::LinearGradient;
    paint.start = start;
    paint.end = end;
    paint.stops = {{0, startColor}, {1, endColor}};
    paint.spread = spread;
    return paint;
}

Paint MakeRadialGradientBrush(PointF centre, float radiusX, float radiusY, const Color& centreColor,
                              const Color& surroundColor, PointF offset) {
    Paint paint;
    paint.kind = PaintKind::RadialGradient;
    paint.start = centre;
    paint.radii = {radiusX, radiusY};
    paint.focus = -offset;
    paint.stops = {{0, centreColor}, {1, surroundColor}};
    paint.spread = GradientSpread::Pad;
    return paint;
}

}  // namespace vesk
