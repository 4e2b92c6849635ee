/*
 * Turns the mouse's travel since the press into a preview that each move replaces and the release
 * commits. Nothing is previewed until the travel exceeds the shake distance, so a plain press can
 * still count as a click. Escape ends the handle through Cancel, which takes the preview back.
 */
#include "editor/view/handles/drag_handle.h"

#include "editor/view/score_editor_view.h"

namespace varnelo {

bool IsDragDistance(const ScoreEditorView& view, PointF pressedAt) {
    constexpr float ShakePixels = 2.5f;
    // Zoom makes the limit one of screen pixels: at zoom 2, a travel of 1 counts as 2 and is no
    // drag yet.
    return (view.Mouse() - pressedAt).Length() * view.GetViewport().Zoom() > ShakePixels;
}

DragHandle::DragHandle(ScoreEditorView& view, Drag drag)
    : EditHandle(view), drag_(std::move(drag)), pressedAt_(view.Mouse()) {}

void DragHandle::Begin() {
    View().SetDragVoice(drag_.voice);
    if (drag_.guide) ShowGuide(drag_.guide());
}

void DragHandle::Cancel() {
    View().TakeBackPreview();
    Release();
}

HandleResult DragHandle::OnMouseMove() {
    // Once set this stays set, so returning to the starting point is not a click.
    dragging_ = dragging_ || IsDragDistance(View(), pressedAt_);
    if (!dragging_ || !drag_.move) return HandleResult::Keep;
    View().Sound().StopPlayback();
    // The travel is the whole way from the press, since each preview starts from the score without
    // the previous one.
    View().ShowPreview(drag_.move((View().Mouse() - pressedAt_) / GetScore().staffSize));
    if (drag_.guide) ShowGuide(drag_.guide());
    return HandleResult::Keep;
}

HandleResult DragHandle::OnLeftUp() {
    // Done removes the handle without a call to Cancel, so the guide and the voice are cleared
    // here.
    Release();
    if (View().CommitPreview() && drag_.moved) drag_.moved();
    if ((!dragging_ || drag_.clicksAfterMove) && drag_.click) drag_.click();
    return HandleResult::Done;
}

HandleResult DragHandle::OnKeyDown(KeyCode key) {
    // Other keys would edit the score under the drag.
    return key == VK_ESCAPE ? HandleResult::End : HandleResult::Keep;
}

void DragHandle::Paint(GdiPlusCanvas& canvas) const {
    if (!guide_) return;
    if (drag_.guideWithoutGrip) {
        DrawGuideLine(canvas, View(), *guide_);
    } else {
        DrawEditHandle(canvas, View(), *guide_, GripState::Plain);
    }
}

void DragHandle::ShowGuide(std::optional<HandlePoint> guide) {
    if (guide_) InvalidateHandleArea(View(), *guide_);
    guide_ = guide;
    if (guide_) InvalidateHandleArea(View(), *guide_);
}

void DragHandle::Release() {
    View().SetDragVoice(std::nullopt);
    ShowGuide(std::nullopt);
}

}  // namespace varnelo
