#pragma once

#include "editor/view/tools/in_place_text_tool.h"

namespace varnelo {

/// Writes a text at a staff, in the font that was last used, or changes the one that is clicked.
class TextTool final : public InPlaceTextTool {
public:
    using InPlaceTextTool::InPlaceTextTool;

private:
    std::optional<SpanAnchor> NewTextPlace() const override { return TextPlaceAtMouse(); }
    void OpenAt(const SpanAnchor& place) override;
    void OpenOn(ElementObject& object) override;
    void Commit() override;

    /// Null for a new text, which goes at `place_` in `font_`.
    StaffText* original_ = nullptr;
    SpanAnchor place_;
    FontSpec font_;
};

}  // namespace varnelo
