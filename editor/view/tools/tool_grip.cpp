/*
 * Shows a tool's place in the music as a grip, and finds that place by snapping the mouse to a
 * staff that can take a marking.
 */
#include "editor/view/tools/tool_grip.h"

#include "editor/view/score_editor_view.h"
#include "score/model/hit_test.h"

namespace varnelo {

void ToolGrip::Show(const std::optional<SpanAnchor>& place) {
    // The old spot is invalidated while its point is still known; otherwise the mark would stay on
    // the screen after moving or hiding.
    if (point_) InvalidateHandleArea(view_, *point_);
    point_.reset();
    if (!place) return;
    point_ = ComputeHandlePoint(*place->staffMeasure, *place);
    InvalidateHandleArea(view_, *point_);
}

void ToolGrip::Paint(GdiPlusCanvas& canvas) const {
    if (point_) DrawEditHandle(canvas, view_, *point_, state_);
}

std::optional<SpanAnchor> PlaceAtMouse(const ScoreEditorView& view, float bias) {
    StaffMeasure* amongNotes = HitTest(view.GetScore(), view.Mouse(), bias).staffMeasure;
    // If the hit test among the notes finds nothing, the whole bar is tried, margins included.
    StaffMeasure* staffMeasure = amongNotes ? amongNotes : HitTestMeasure(view.GetScore(), view.Mouse());
    if (!CanPlaceOnStaffMeasure(staffMeasure) || staffMeasure->staff->collapsed) return std::nullopt;
    const Attachment place = SnapPointToStaff(*staffMeasure, view);
    // The first and last heads of a bar reach into its margins.
    if (!amongNotes && !place.target) return std::nullopt;
    return SpanAnchor{place, staffMeasure};
}

}  // namespace varnelo
