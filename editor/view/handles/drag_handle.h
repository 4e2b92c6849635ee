#pragma once

#include <functional>
#include <optional>

#include "editor/undo/edit_action.h"
#include "editor/view/handles/edit_handle.h"
#include "editor/view/handles/staff_points.h"

namespace varnelo {

/// What dragging one object does. Any of the functions may be empty.
struct Drag {
    /// The action that takes the object from where it was at the press to so many staff units further.
    std::function<Action(PointF travel)> move;
    /// For a release without a movement.
    std::function<void()> click;
    /// The click comes at every release, after the movement has become an undo step. It must then find its object
    /// anew: the one pressed has gone with the layout of the preview.
    bool clicksAfterMove = false;
    /// After a move has become an undo step.
    std::function<void()> moved;
    /// The line that shows where the object belongs, as it stands now.
    std::function<HandlePoint()> guide;
    /// The guide of a mark on a note is the line alone.
    bool guideWithoutGrip = false;
    HCURSOR cursor = nullptr;
    /// Things snap to the events of this voice first.
    std::optional<int> voice;
};

/// Whether the mouse has gone further from a press than a hand shakes.
bool IsDragDistance(const ScoreEditorView& view, PointF pressedAt);

/// Follows the mouse from a press to its release with a preview, which then becomes one undo step.
class DragHandle final : public EditHandle {
public:
    DragHandle(ScoreEditorView& view, Drag drag);

    void Begin() override;
    void Cancel() override;
    HandleResult OnMouseMove() override;
    HandleResult OnLeftUp() override;
    HandleResult OnCaptureLost() override { return HandleResult::End; }
    HandleResult OnKeyDown(KeyCode key) override;
    bool MayBeInterrupted() const override { return !dragging_; }
    HCURSOR Cursor() const override { return drag_.cursor; }
    void Paint(GdiPlusCanvas& canvas) const override;

private:
    void ShowGuide(std::optional<HandlePoint> guide);
    void Release();

    Drag drag_;
    PointF pressedAt_;
    bool dragging_ = false;
    std::optional<HandlePoint> guide_;
};

}  // namespace varnelo
