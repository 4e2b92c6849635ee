/*
 * Moves the view over the score: one tool scrolls it while the button is held, the other zooms at
 * each click.
 */
#include "editor/view/tools/navigation_tools.h"

#include "editor/view/score_editor_view.h"

namespace varnelo {

HandleResult PanTool::OnLeftDown() {
    heldAt_ = View().MousePixel();
    return HandleResult::Keep;
}

HandleResult PanTool::OnMouseMove() {
    if (heldAt_) {
        // Pixels, since scrolling shifts the scene under the mouse. From x 100 to 110 this scrolls
        // by -10.
        const POINT from = std::exchange(*heldAt_, View().MousePixel());
        View().ScrollBy(from.x - heldAt_->x, from.y - heldAt_->y);
    }
    return HandleResult::Keep;
}

HandleResult PanTool::OnLeftUp() {
    Cancel();
    return HandleResult::Keep;
}

HandleResult ZoomTool::OnLeftDown() {
    constexpr float Step = 1.5f;
    View().ZoomBy(ReadModifierKeys() & ShiftKey ? 1 / Step : Step, View().MousePixel());
    return HandleResult::Keep;
}

}  // namespace varnelo
