#pragma once

#include <optional>

#include "editor/view/handles/edit_handle.h"

namespace varnelo {

/// Drags the pages along with the mouse.
class PanTool final : public EditHandle {
public:
    using EditHandle::EditHandle;

    void Cancel() override { heldAt_.reset(); }
    HandleResult OnLeftDown() override;
    HandleResult OnMouseMove() override;
    HandleResult OnLeftUp() override;
    HandleResult OnCaptureLost() override { return OnLeftUp(); }
    HCURSOR Cursor() const override { return LoadCursorW(nullptr, heldAt_ ? IDC_SIZEALL : IDC_HAND); }

private:
    std::optional<POINT> heldAt_;
};

/// Zooms in about the point that is clicked, or with Shift out.
class ZoomTool final : public EditHandle {
public:
    using EditHandle::EditHandle;

    HandleResult OnLeftDown() override;
    HCURSOR Cursor() const override { return LoadCursorW(nullptr, IDC_CROSS); }
};

}  // namespace varnelo
