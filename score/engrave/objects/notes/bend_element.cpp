/*
 * Turns the points of a bend curve into a chain of arrows and draws them. BendPointsToSegments
 * reduces the curve to its changes of pitch; Layout makes one arrow for each and starts the next
 * one at the head of the last. Paint and IsHit read only those stored arrows, so a change to the
 * curve shows after the next Layout. y grows downwards, so a rise has a negative y.
 */
#include "score/engrave/objects/notes/bend_element.h"

#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

constexpr float CurveWidth = 0.4875f;
/// Every rise after the first, and every fall. Only the labels tell how far the pitch moves.
constexpr float StepHeight = 0.5f;
constexpr SizeF HeadSize{0.125f, 0.125f};
/// From the base of a head to the start of the next arrow.
constexpr float HeadClearance = 0.105f;
constexpr float LabelSize = 0.32f;
constexpr float LabelLift = 0.37f;

}  // namespace

std::vector<BendSegment> BendPointsToSegments(const BendCurve& curve) {
    std::vector<BendSegment> segments;
    // The loop meets the first point again, but it equals previous and adds nothing. The points 4,
    // 4, 0 give a PreBend to 4 and a Release to 0.
    int previous = std::max(curve.front(), NoBendPoint);
    if (previous > 0) {
        segments.push_back({BendSegmentType::PreBend, previous});
    }
    for (const int value : curve) {
        // A negative entry holds no point, and a repeated value is a level stretch; neither makes
        // a segment.
        if (value >= 0 && value != previous) {
            segments.push_back({value > previous ? BendSegmentType::Bend : BendSegmentType::Release, value});
            previous = value;
        }
    }
    return segments;
}

bool BendCurveHasPoint(const BendCurve& curve) {
    return std::ranges::any_of(curve, [](int value) { return value > 0 && value <= MaxBend; });
}

std::wstring_view BendValueLabel(int value) {
    // The views refer to string literals, so an Arrow can keep one after this returns.
    constexpr std::array<std::wstring_view, MaxBend + 1> labels{
        L"0", L"1/4", L"1/2", L"3/4", L"full", L"1 1/4", L"1 1/2", L"1 3/4", L"2", L"2 1/4", L"2 1/2", L"2 3/4", L"3"};
    return value >= 0 && value <= MaxBend ? labels[value] : std::wstring_view();
}

RectF BendElement::Arrow::Target() const {
    RectF target = BoundingBox(head);
    target.UnionInPlace(labelBox);
    return target;
}

BendElement::Arrow BendElement::MakeArrow(const BendSegment& segment, PointF start, float rise) {
    const bool falls = segment.type == BendSegmentType::Release;
    const float direction = falls ? 1.0f : -1.0f;
    const float width = segment.type == BendSegmentType::PreBend ? 0 : CurveWidth;
    const PointF end = start + PointF{width, falls ? StepHeight : -rise};
    const PointF apex = end + PointF{0, direction * HeadSize.height};
    const PointF halfBase{HeadSize.width / 2, 0};

    // A rise leaves its start a little more steeply than a fall does, and reaches its end a little less so.
    constexpr float RiseLeaving = 0.25f;
    constexpr float RiseArriving = 0.24375f;
    // A pre-bend has no width, so this is 0 too and its four control points fall on one vertical
    // line.
    const float leaving = falls ? CurveWidth / 2 : std::min(width, RiseLeaving);
    const float arriving = falls ? StepHeight / 2 : RiseArriving;
    Arrow arrow;
    arrow.shaft = {start, start + PointF{leaving, 0}, end - PointF{0, direction * arriving}, end};
    arrow.head = {end - halfBase, end + halfBase, apex};
    if (!falls && segment.value > 0 && segment.value <= MaxBend) {
        arrow.label = BendValueLabel(segment.value);
        const float labelWidth = MeasureText(arrow.label, DefaultTextFont(LabelSize)).width;
        // The box ends 0.37 - 0.32 = 0.05 above the tip.
        arrow.labelBox = RectF::FromSize(apex.x - labelWidth / 2, apex.y - LabelLift, labelWidth, LabelSize);
    }
    return arrow;
}

void BendElement::Layout() {
    // The first arrow ends above the staff.
    constexpr float clearance = 0.25f;
    // A note 1 below the top line gets a rise of 1.25, which ends 0.25 above that line; a note on
    // or above the line still gets 0.5.
    float rise = std::max((Element().note ? Element().note->LineOffset() : 0) + clearance, StepHeight);
    arrows_.clear();
    PointF start;
    RectF rect;
    for (const BendSegment& segment : BendPointsToSegments(Element().points)) {
        const Arrow& arrow = arrows_.emplace_back(MakeArrow(segment, start, rise));
        // Half the line's width and a little more: a straight line needs less than a curve.
        const float margin = segment.type == BendSegmentType::PreBend ? 0.01f : 0.015f;
        rect.UnionInPlace(BoundingBox(arrow.shaft).Inflated(margin).Union(arrow.Target()));
        // The shaft stops at the base of the head. After a rise the next arrow starts 0.105
        // higher, just inside the tip at 0.125.
        start =
            arrow.shaft.back() + PointF{0, segment.type == BendSegmentType::Release ? HeadClearance : -HeadClearance};
        rise = StepHeight;
    }
    SetRect(rect, StaffSizeOf(GetEvent()));
}

void BendElement::Paint(const Painter& painter) const {
    for (const Arrow& arrow : arrows_) {
        GraphicsPath shaft;
        shaft.AddBezierPoints(arrow.shaft[0], arrow.shaft[1], arrow.shaft[2], arrow.shaft[3]);
        painter.Stroke(shaft, ThinLineWidth);
        painter.FillPolygon(arrow.head);
        painter.Text(arrow.label, DefaultTextFont(LabelSize), arrow.labelBox, TextAlign::Centre);
    }
}

// The shafts do not react, only the heads and labels.
bool BendElement::IsHit(const HitProbe& probe) const {
    return std::ranges::any_of(arrows_, [&](const Arrow& arrow) { return probe.IsIn(arrow.Target()); });
}

}  // namespace varnelo
