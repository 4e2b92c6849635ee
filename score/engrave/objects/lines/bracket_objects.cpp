/*
 * Lays out, paints and hit-tests the brackets over tuplets and voltas, one system's segment at a
 * time. LayOutBetween turns the two anchors into points and a label box in staff units, and
 * painting and hit-testing then read only that stored shape. Hooks and labels depend on whether
 * the marking starts or ends on this segment, so a bracket broken between systems stays open at
 * the break.
 */
#include "score/engrave/objects/lines/bracket_objects.h"

#include "score/engrave/symbols/score_text.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

constexpr float TupletHook = 0.2f;
constexpr float VoltaHook = 0.75f;
constexpr float VoltaLabelIndent = 0.1f;

/// From the origin of its system.
float SystemX(const Event& event) {
    return event.XFromMeasureStart() + (event.GetMeasure() ? event.GetMeasure()->startOffset : 0);
}

WideString TupletLabel(const Tuplet& tuplet) {
    switch (tuplet.numberMode) {
        case TupletNumber::Count:
            return Format(L"%i", tuplet.actual);
        case TupletNumber::Ratio:
            return Format(L"%i:%i", tuplet.actual, tuplet.normal);
        default:
            return {};
    }
}

}  // namespace

void TupletBracketObject::LayOutBetween(const TupletAnchor& startAnchor, const TupletAnchor& endAnchor) {
    const Tuplet& tuplet = Element();
    const Score* score = tuplet.first && tuplet.last ? tuplet.first->GetScore() : nullptr;
    if (!score) {
        return;
    }
    // The user's vertical offsets lead away from the notes.
    const float outwards = tuplet.placement == Placement::Above ? -1.0f : 1.0f;
    // An end on this segment follows its own event, half a notehead beyond it, plus the user's
    // offset. At a break the anchor gives the x. The height comes from the tuplet in both cases.
    const PointF start{StartsHere() ? SystemX(*tuplet.first) - NoteheadWidth / 2 + tuplet.startOffset.x : startAnchor.x,
                       tuplet.startY + outwards * tuplet.startOffset.y};
    const PointF end{EndsHere() ? SystemX(*tuplet.last) + NoteheadWidth / 2 + tuplet.endOffset.x : endAnchor.x,
                     tuplet.endY + outwards * tuplet.endOffset.y};

    label_ = StartsHere() ? TupletLabel(tuplet) : WideString();
    labelBox_ = {};
    if (!label_.empty()) {
        const SizeF size = MeasurePaddedText(label_, score->tupletFont);
        // An empty rectangle grown by half the text size on each side centres the label between
        // the two ends.
        labelBox_ = Moved(RectF{}.Inflated(size.width / 2, size.height / 2), (start + end) / 2);
    }
    halves_ = {};
    RectF rect = labelBox_;
    if (tuplet.bracketMode == TupletBracket::Square) {
        LayOutBracket(start, end);
        for (const std::vector<PointF>& half : halves_) {
            rect.UnionInPlace(BoundingBox(half).Inflated(ThinLineWidth));
        }
    }
    SetRect(rect, score->staffSize);
}

void TupletBracketObject::LayOutBracket(PointF start, PointF end) {
    const PointF hook{0, Element().placement == Placement::Above ? TupletHook : -TupletHook};
    const float width = end.x - start.x;
    // The label's share of the width, at most the whole. A label of 0.5 on a bracket of 2 takes
    // 0.25, so each arm covers 0.375 of the way and the middle quarter stays open. A width of zero
    // or less is kept out of the division.
    const float gapShare = width > 0 ? std::min(labelBox_.Width() / width, 1.0f) : 0;
    const PointF arm = (end - start) * ((1 - gapShare) / 2);
    // Both halves run from the gap outwards, so that a hook can be appended at the outer end.
    halves_[0] = {start + arm, start};
    halves_[1] = {end - arm, end};
    if (StartsHere()) {
        halves_[0].push_back(start + hook);
    }
    if (EndsHere()) {
        halves_[1].push_back(end + hook);
    }
}

void TupletBracketObject::Paint(const Painter& painter) const {
    for (const std::vector<PointF>& half : halves_) {
        painter.Polyline(half, ThinLineWidth, Pen::Square);
    }
    if (const Score* score = GetEvent() ? GetEvent()->GetScore() : nullptr) {
        painter.CentredText(label_, score->tupletFont, labelBox_);
    }
}

bool TupletBracketObject::IsHit(const HitProbe& probe) const {
    return probe.IsIn(labelBox_) || probe.IsNearPolyline(halves_[0], ThinLineWidth) ||
           probe.IsNearPolyline(halves_[1], ThinLineWidth);
}

void VoltaBracketObject::LayOutBetween(const LinkAnchor& startAnchor, const LinkAnchor& endAnchor) {
    const MeasureSpan& span = Element();
    const PointF start = AnchorPoint(startAnchor);
    const PointF end = AnchorPoint(endAnchor);
    const PointF hook{0, VoltaHook};
    // The points stay in drawing order from left to right, which is why the opening hook goes in
    // at the front and the closing one at the back.
    points_ = {start, end};
    if (StartsHere()) {
        points_.insert(points_.begin(), start + hook);
    }
    if (EndsHere() && !span.openEnd) {
        points_.push_back(end + hook);
    }
    label_ = StartsHere() && span.passes.value != 0 ? FormatPassList(span.passes, true) : WideString();
    labelBox_ = {};
    if (!label_.empty()) {
        const SizeF size = MeasurePaddedText(label_, span.font);
        // The box has its bottom left corner 0.1 to the right of the start and 0.75 below the
        // line, level with the foot of the hook.
        labelBox_ = Moved({0, -size.height, size.width, 0}, start + PointF{VoltaLabelIndent, VoltaHook});
    }
    RectF rect = BoundingBox(points_).Inflated(MarkingLineWidth);
    rect.UnionInPlace(labelBox_);
    SetRect(rect, Score::StaffSize(span.first ? span.first->score : nullptr));
}

void VoltaBracketObject::Paint(const Painter& painter) const {
    painter.Text(label_, Element().font, labelBox_);
    painter.Polyline(points_, MarkingLineWidth);
}

bool VoltaBracketObject::IsHit(const HitProbe& probe) const {
    return probe.IsIn(labelBox_) || probe.IsNearPolyline(points_, MarkingLineWidth);
}

}  // namespace varnelo
