#pragma once

#include <optional>

#include "editor/view/handles/edit_handle.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

/// Gives a bar line its style, or splits a bar with a new one. A grey line shows where.
class BarlineTool final : public EditHandle {
public:
    BarlineTool(ScoreEditorView& view, Tool tool);

    void Cancel() override { ShowGhost(std::nullopt); }
    HandleResult OnMouseMove() override;
    HandleResult OnMouseLeave() override;
    HandleResult OnLeftDown() override;
    void Paint(GdiPlusCanvas& canvas) const override;

private:
    struct Target {
        Measure* measure;
        /// Where to split, in staff units from the start of the notes; nothing for the line that ends the bar.
        std::optional<float> splitAt;
    };

    std::optional<Target> TargetAtMouse() const;
    void ShowGhost(const std::optional<RectF>& ghost);

    BarlineStyle style_;
    std::optional<RectF> ghost_;  // In the scene.
};

/// Asks how long a rest an empty bar is to become.
class MultiBarRestTool final : public EditHandle {
public:
    using EditHandle::EditHandle;

    HandleResult OnLeftUp() override;
};

}  // namespace varnelo
