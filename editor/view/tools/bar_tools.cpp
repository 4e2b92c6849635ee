/*
 * Finds the bar line or split point under the mouse in one place, `TargetAtMouse`, which both the
 * grey line and the click use, so that a click acts where the line was shown. The line is put away
 * when there is no target, when the mouse leaves and before a click changes the score. The other
 * tool just opens a dialog for a bar without events.
 */
#include "editor/view/tools/bar_tools.h"

#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/undo/actions/bar_actions.h"
#include "editor/view/handles/staff_points.h"
#include "editor/view/score_editor_view.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

constexpr Color GhostColour{150, 150, 150};
constexpr float GhostWidth = 0.06f;  // Staff units.

BarlineStyle StyleOf(Tool tool) {
    if (tool == Tool::DoubleBarline) return BarlineStyle::Double;
    return tool == Tool::FinalBarline ? BarlineStyle::Final : BarlineStyle::Normal;
}

}  // namespace

BarlineTool::BarlineTool(ScoreEditorView& view, Tool tool) : EditHandle(view), style_(StyleOf(tool)) {}

std::optional<BarlineTool::Target> BarlineTool::TargetAtMouse() const {
    // The last line of a system can be hit from its right as well.
    const PointF mouse = View().Mouse();
    // Testing a little to the left makes a mouse just right of a line find the bar which that line
    // ends.
    const StaffMeasure* staffMeasure =
        HitTestMeasure(GetScore(), mouse - PointF{SnapDistance * GetScore().staffSize, 0});
    if (!staffMeasure) return std::nullopt;
    const float x = SceneToStaff(*staffMeasure, mouse).x;
    // Here `x` comes from the unshifted mouse, so a point past the end of the note area also means
    // the closing line. This stands before the test for splitting, so that a line can be given a
    // style even where no split is allowed.
    if (x >= NoteAreaWidth(*staffMeasure) - SnapDistance) return Target{staffMeasure->measure, std::nullopt};
    if (x < MeasureMargin || View().IsAutoFormatActive() || !CanPlaceOnStaffMeasure(staffMeasure)) return std::nullopt;
    return Target{staffMeasure->measure, x};
}

HandleResult BarlineTool::OnMouseMove() {
    const std::optional<Target> target = TargetAtMouse();
    if (!target) return OnMouseLeave();
    const RectF bar = BarRect(*target->measure);
    const float x = target->splitAt ? View().Mouse().x : bar.right;
    const float halfWidth = GhostWidth * GetScore().staffSize / 2;
    ShowGhost(RectF{x - halfWidth, bar.top, x + halfWidth, bar.bottom});
    return HandleResult::Keep;
}

HandleResult BarlineTool::OnMouseLeave() {
    Cancel();
    return HandleResult::Keep;
}

HandleResult BarlineTool::OnLeftDown() {
    Cancel();
    if (const std::optional<Target> target = TargetAtMouse()) {
        Measure& measure = *target->measure;
        View().ExecuteAction(target->splitAt ? NewInsertBarlineAction(GetScore(), measure, *target->splitAt, style_)
                                             : NewSetBarlineTypeAction(GetScore(), measure, style_));
    }
    return HandleResult::Keep;
}

void BarlineTool::Paint(GdiPlusCanvas& canvas) const {
    if (!ghost_) return;
    // The ghost is kept in scene units, so it stays at its bar when the view scrolls or zooms.
    canvas.SetTransform(View().GetViewport().Matrix());
    canvas.FillRect(GhostColour, ghost_->left, ghost_->top, ghost_->Width(), ghost_->Height());
}

void BarlineTool::ShowGhost(const std::optional<RectF>& ghost) {
    // The old and the new place both need repainting; without this one, a moving line would leave
    // a trace.
    if (ghost_) View().InvalidatePageRect(*ghost_);
    ghost_ = ghost;
    if (ghost_) View().InvalidatePageRect(*ghost_);
}

HandleResult MultiBarRestTool::OnLeftUp() {
    const StaffMeasure* staffMeasure = HitTestMeasure(GetScore(), View().Mouse());
    if (staffMeasure && !staffMeasure->measure->HasEvents()) EditMultiMeasureRest(View(), *staffMeasure->measure);
    return HandleResult::Keep;
}

}  // namespace varnelo
