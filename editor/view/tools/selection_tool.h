#pragma once

#include <optional>

#include "editor/view/handles/edit_handle.h"
#include "editor/view/selection.h"

namespace varnelo {

/// Picks objects and bars, and hands a pressed object over to its own handle.
class SelectionTool final : public EditHandle {
public:
    using EditHandle::EditHandle;

    void Cancel() override;
    HandleResult OnMouseMove() override;
    HandleResult OnLeftDown() override;
    HandleResult OnLeftUp() override;
    HandleResult OnDoubleClick() override;
    HandleResult OnRightUp() override;
    HandleResult OnCaptureLost() override;
    HCURSOR Cursor() const override;
    void Paint(GdiPlusCanvas& canvas) const override;

private:
    void PressObject(ElementObject& object);
    void ClickEmptySpace();
    void SelectInRectangle(const RectF& rectangle);
    std::optional<BarRange> BarAtMouse() const;
    void ShowRectangle(std::optional<RectF> rectangle);

    // In the scene, while the button is down on empty space.
    std::optional<PointF> pressedAt_;
    std::optional<RectF> rectangle_;
};

}  // namespace varnelo
