/*
 * Lights the pieces of a marking and lets the mouse drag its ends by four grips. A press picks a
 * grip and copies both ends into drag_ and saved_. Each move then changes drag_, keeps the drawn
 * span open and previews the result, and the release commits it if it differs from saved_. The
 * grips and the highlight are worked out again from marking_ after each preview. While drag_ is
 * set, hovered_ names the dragged grip and must stay set too.
 */
#include "editor/view/handles/segment_handles.h"

#include "editor/undo/actions/line_actions.h"
#include "editor/view/score_editor_view.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

constexpr float GripReach = 4;  // Pixels.
constexpr float MinimumSpan = NoteheadWidth;

// Measured along the system, so that ends in different bars of one system can be compared.
float SystemX(const SpanAnchor& anchor) {
    return anchor.staffMeasure->Origin().x + anchor.DrawX();
}

/// Pushes the dragged end away by its offset from the other end of its piece of the line: the line's other end, or
/// where the line breaks on the dragged end's system.
void KeepMinimumSpan(std::array<SpanAnchor, 2>& ends, size_t dragged, const RangeMarking& marking) {
    SpanAnchor& moving = ends[dragged];
    const System* system = moving.staffMeasure->measure->system;
    const SpanAnchor* partner = &ends[1 - dragged];
    if (partner->staffMeasure->measure->system != system) {
        // The dragged end's neighbour in the list closes its own piece. With fewer than four
        // anchors there is no inner pair to measure against, and the end stays as it is.
        const std::vector<SpanAnchor>& anchors = marking.anchors;
        if (anchors.size() < 4) return;
        partner = &anchors[dragged == 0 ? 1 : anchors.size() - 2];
        if (!partner->staffMeasure || partner->staffMeasure->measure->system != system) return;
    }
    const float span = dragged == 0 ? SystemX(*partner) - SystemX(moving) : SystemX(moving) - SystemX(*partner);
    // With a minimum of 1.2, a start at 10 and its partner at 10.5, the span is 0.5, so dx changes
    // by 0.5 - 1.2 = -0.7 and the start is drawn at 9.3. An end dragged past its partner has a
    // negative span and is brought back across it.
    if (span < MinimumSpan) moving.dx += dragged == 0 ? span - MinimumSpan : MinimumSpan - span;
}

}  // namespace

void SegmentHighlight::HighlightSegments(bool on) const {
    for (const LayoutObjectList& segment : marking_.segments) {
        LayoutObject* piece = FindObject(*View().SceneRoot(), segment);
        // A segment without an object in the scene is passed over.
        if (!piece || (!on && View().GetSelection().Contains(*piece))) continue;
        piece->AsElement()->SetState(on ? ObjectState::Selected : ObjectState::Normal);
    }
}

void RangeMarkingHandle::Begin() {
    HighlightSegments(true);
    UpdateGrips();
}

void RangeMarkingHandle::Cancel() {
    if (std::exchange(drag_, std::nullopt)) View().TakeBackPreview();
    HighlightSegments(false);
    InvalidateGrips();
}

HandleResult RangeMarkingHandle::OnMouseMove() {
    if (!drag_) {
        hovered_ = PickRangeHandle();
        InvalidateGrips();
        return HandleResult::Keep;
    }
    // DragColumn and DragHeight work on from the last position, and a move that changes nothing
    // builds no new preview.
    const Ends before = *drag_;
    if (hovered_->onColumn) {
        DragColumn(*drag_, hovered_->end);
    } else {
        DragHeight(*drag_, hovered_->end);
    }
    KeepMinimumSpan(*drag_, hovered_->end, marking_);
    if (*drag_ != before) ShowEnds(false);
    return HandleResult::Keep;
}

HandleResult RangeMarkingHandle::OnLeftDown() {
    hovered_ = PickRangeHandle();
    if (!hovered_) return HandleResult::EndAndPassOn;
    // Set only once a grip is found, since the moves read hovered_ without a test for as long as
    // drag_ holds a value.
    drag_ = saved_ = {marking_.Start(), marking_.End()};
    // From the press on, the grips stand for the marking.
    View().GetSelection().Clear();
    return HandleResult::Keep;
}

HandleResult RangeMarkingHandle::OnLeftUp() {
    if (!drag_) return HandleResult::Keep;
    // The lines that it now overlaps give way only at the release.
    if (*drag_ != saved_) {
        // ShowEnds reads drag_, so this comes before the reset. Lines are trimmed here; hairpins
        // may overlap and are not.
        ShowEnds(!IsHairpin());
        View().CommitPreview();
    }
    // A drag that came back to its starting place has committed nothing, but its last preview may
    // still be showing.
    View().TakeBackPreview();
    drag_.reset();
    Begin();
    return HandleResult::Keep;
}

void RangeMarkingHandle::Paint(GdiPlusCanvas& canvas) const {
    const auto state = [&](Grip grip) { return hovered_ == grip ? GripState::Highlighted : GripState::Normal; };
    // Both column grips first; the squares at the drawn ends go on top of them.
    for (size_t end = 0; end < points_.size(); ++end) DrawEditHandle(canvas, View(), points_[end], state({end, true}));
    for (size_t end = 0; end < points_.size(); ++end) DrawGrip(canvas, View(), points_[end].drawn, state({end, false}));
}

std::optional<RangeMarkingHandle::Grip> RangeMarkingHandle::PickRangeHandle() const {
    // The drawn squares are tried before the column grips because they are painted on top of them.
    for (const Grip grip : {Grip{0, false}, Grip{1, false}, Grip{0, true}, Grip{1, true}}) {
        const HandlePoint& point = points_[grip.end];
        // The zoom turns a scene distance into pixels, so the reach looks the same at every zoom:
        // at zoom 2, 1.5 away is 3 pixels and a hit, 2.5 away is 5 and a miss.
        const PointF away =
            ((grip.onColumn ? point.column : point.drawn) - View().Mouse()) * View().GetViewport().Zoom();
        if (std::abs(away.x) <= GripReach && std::abs(away.y) <= GripReach) return grip;
    }
    return std::nullopt;
}

void RangeMarkingHandle::DragColumn(Ends& ends, size_t end) const {
    // Changes go into a copy, so that each early return leaves the ends as they were.
    Ends moved = ends;
    SpanAnchor& anchor = moved[end];
    const StaffMeasure& from = *anchor.staffMeasure;
    // Without Ctrl the end stays in its own bar. With it the end goes to the bar under the mouse,
    // on the same staff and with the start's bar not after the end's.
    if (ReadModifierKeys() & CtrlKey) {
        anchor.staffMeasure = HitTest(GetScore(), View().Mouse()).staffMeasure;
        if (!anchor.staffMeasure || moved[0].staffMeasure->staff != moved[1].staffMeasure->staff) return;
        if (moved[0].staffMeasure->MeasureIndex() > moved[1].staffMeasure->MeasureIndex()) return;
    }
    // In another bar of its system a hairpin end is still drawn where it was; on another system, at its column.
    const bool sameSystem = anchor.staffMeasure->measure->system == from.measure->system;
    if (anchor.staffMeasure != &from) {
        // From a bar at 10 with the end drawn at 5 to a bar at 30, this gives 10 + 5 - 30 = -15,
        // which is still 15 along the system.
        const float drawn = sameSystem ? from.Origin().x + anchor.DrawX() - anchor.staffMeasure->Origin().x : 0;
        static_cast<Attachment&>(anchor) = {drawn, anchor.y};
    }
    const std::optional<Attachment> place = PointToStaffColumn(*anchor.staffMeasure, View(), anchor);
    if (!place) return;
    // Assigning through the base replaces the place alone and keeps the staff-measure.
    static_cast<Attachment&>(anchor) = *place;
    if (!IsHairpin() || !sameSystem) anchor.dx = 0;
    // The ends never pass each other in the music; it is the drawn span that is then kept open.
    if (moved[1].IsBefore(moved[0])) {
        // The bars are already in order, so ends that have crossed share a bar and the x of the
        // other end fits here unchanged.
        anchor.x = moved[1 - end].XPosition();
        anchor.target = moved[1 - end].target;
        anchor.dx = 0;
    }
    ends = moved;
}

void RangeMarkingHandle::DragHeight(Ends& ends, size_t end) const {
    const PointF mouse = SceneToStaff(*ends[end].staffMeasure, View().Mouse());
    if (IsHairpin()) ends[end].dx = mouse.x - ends[end].XPosition();
    // Both ends take one height, so the marking stays level.
    ends[0].y = ends[1].y = SnapHeight(mouse.y);
}

void RangeMarkingHandle::ShowEnds(bool trim) {
    View().Sound().StopPlayback();
    View().ShowPreview(NewMoveRangeMarkingAction(GetScore(), marking_, (*drag_)[0], (*drag_)[1], trim));
    Begin();
}

void RangeMarkingHandle::UpdateGrips() {
    // Once for the area that the grips leave and once for the area that they enter.
    InvalidateGrips();
    points_ = {ComputeHandlePoint(*marking_.Start().staffMeasure, marking_.Start()),
               ComputeHandlePoint(*marking_.End().staffMeasure, marking_.End())};
    InvalidateGrips();
}

void RangeMarkingHandle::InvalidateGrips() const {
    for (const HandlePoint& point : points_) InvalidateHandleArea(View(), point);
}

}  // namespace varnelo
