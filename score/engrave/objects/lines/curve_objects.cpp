/*
 * Shapes the arcs of slurs, ties and string articulations as Bezier curves, and finds their bounds
 * and hits. Slurs and articulations build the curve from two anchors, while a tie gets its curve
 * from SetArc and its Layout only takes the bounds from it. All three share CrescentBounds and
 * HitsCurve, so a change to either affects them all.
 */
#include "score/engrave/objects/lines/curve_objects.h"

#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

constexpr float CurveReach = 0.03f;
constexpr float LetterSize = 0.35f;

Bezier CurveBetween(const LinkAnchor& start, const LinkAnchor& end) {
    return ControlPointsFromOffsets(AnchorPoint(start), {start.curveT, start.curveH}, AnchorPoint(end),
                                    {end.curveT, end.curveH});
}

RectF CrescentBounds(const Bezier& curve) {
    return BoundingBox(curve).Inflated(ThinLineWidth / 2, CurveReach);
}

bool HitsCurve(const HitProbe& probe, const Bezier& curve) {
    // The box is tested as well, so a point near the curve but outside its bounds does not count.
    return probe.IsIn(CrescentBounds(curve)) && probe.IsNearCurve(curve, CurveReach);
}

}  // namespace

void SlurObject::LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) {
    curve_ = CurveBetween(start, end);
    SetRect(CrescentBounds(curve_), StaffSizeOf(GetEvent()));
}

bool SlurObject::IsHit(const HitProbe& probe) const {
    return HitsCurve(probe, curve_);
}

void TieObject::SetArc(float length, float height) {
    // Heights count down, so a positive bulge bends below the ends. With both control points at
    // the full height the arc itself reaches three quarters of it: 0.4 gives a middle at 0.3.
    const float bulge = Element().direction == Placement::Below ? height : -height;
    curve_ = {{{0, 0}, {length / 4, bulge}, {3 * length / 4, bulge}, {length, 0}}};
}

void TieObject::Layout() {
    SetRect(CrescentBounds(curve_), StaffSizeOf(GetEvent()));
}

bool TieObject::IsHit(const HitProbe& probe) const {
    return HitsCurve(probe, curve_);
}

void StringArticulationElement::LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) {
    curve_ = CurveBetween(start, end);
    letterBox_ = {};
    RectF rect = CrescentBounds(curve_);
    if (Element().showSymbol) {
        // Both letters are measured as an H, so the box has the same size for a hammer-on and a
        // pull-off.
        const SizeF size = MeasureText(L"H", DefaultTextFont(LetterSize));
        // The two inner control points bound the arc's bulge, and the smaller y is the upper one.
        const auto [high, low] = std::minmax(curve_[1].y, curve_[2].y);
        const Placement side = Element().direction;
        // Above, the letter stands on the upper control point. Below, it hangs one letter size
        // under the lower one: a low of 0.4 puts its bottom at 0.75.
        const float bottom = side == Placement::Above ? high : low + (side == Placement::Below ? LetterSize : 0);
        const float middle = (curve_.front().x + curve_.back().x) / 2;
        letterBox_ = {middle - size.width / 2, bottom - size.height, middle + size.width / 2, bottom};
        // A letter's height of room on its side of the arc, and the letter itself wherever it stands: over a short arc
        // the letter is the wider, and bounds that left it out would leave paint behind.
        if (side == Placement::Above) {
            rect.top -= size.height;
        } else {
            rect.bottom += size.height;
        }
        rect.UnionInPlace(letterBox_);
    }
    SetRect(rect, StaffSizeOf(GetEvent()));
}

void StringArticulationElement::Paint(const Painter& painter) const {
    painter.Crescent(curve_);
    if (!letterBox_.IsEmpty()) {
        painter.Text(Element().kind == StringArticulationKind::HammerOn ? L"H" : L"P", DefaultTextFont(LetterSize),
                     letterBox_, TextAlign::Centre);
    }
}

bool StringArticulationElement::IsHit(const HitProbe& probe) const {
    if (HitsCurve(probe, curve_)) return true;
    // The letter is picked within half its height of its middle line, as far as the bounds reach.
    const float middle = letterBox_.Centre().y;
    return !letterBox_.IsEmpty() && probe.IsIn(RectInUnits()) &&
           probe.IsNearLine({letterBox_.left, middle}, {letterBox_.right, middle}, letterBox_.Height() / 2);
}

}  // namespace varnelo
