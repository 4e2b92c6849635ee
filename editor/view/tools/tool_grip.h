#pragma once

#include <optional>

#include "editor/view/handles/staff_points.h"

namespace varnelo {

/// The mark with which a tool shows a place in the music. It holds no record, so the score may change under it.
class ToolGrip {
public:
    explicit ToolGrip(ScoreEditorView& view, GripState state = GripState::Normal) : view_(view), state_(state) {}

    /// No place hides it.
    void Show(const std::optional<SpanAnchor>& place);
    void Hide() { Show(std::nullopt); }
    void Paint(GdiPlusCanvas& canvas) const;

private:
    ScoreEditorView& view_;
    GripState state_;
    std::optional<HandlePoint> point_;
};

/// The mouse as a snapped place in a staff-measure that can take a marking. `bias` is as for `HitTest`.
std::optional<SpanAnchor> PlaceAtMouse(const ScoreEditorView& view, float bias = 0.5f);

}  // namespace varnelo
