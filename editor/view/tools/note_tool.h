#pragma once

#include <optional>

#include "editor/undo/actions/rhythm_actions.h"
#include "editor/view/handles/edit_handle.h"
#include "editor/vocabulary/tool.h"

namespace varnelo {

/// Enters a note or rest of one value with each click. A grey ghost shows where it would go.
class NoteTool final : public EditHandle {
public:
    NoteTool(ScoreEditorView& view, Tool tool) : EditHandle(view), code_(ToolDuration(tool)), rest_(IsRestTool(tool)) {}

    void Cancel() override { ShowGhost(std::nullopt); }
    HandleResult OnMouseMove() override;
    HandleResult OnMouseLeave() override;
    HandleResult OnLeftDown() override;
    void Paint(GdiPlusCanvas& canvas) const override;

private:
    /// Only values, so that it does not matter what becomes of the score.
    struct Ghost {
        PointF head;  // In the scene.
        int staffPosition;
        StaffType staffType;
        int topLinePosition;
        bool operator==(const Ghost&) const = default;
    };

    std::optional<NoteEntry> EntryAtMouse() const;
    void ShowGhost(std::optional<Ghost> ghost);
    void InvalidateGhost() const;

    DurationCode code_;
    bool rest_;
    std::optional<Ghost> ghost_;
};

}  // namespace varnelo
