#pragma once

#include "vesk/window/painted_control.h"

namespace vesk {

/// A shaded bar that titles a group of controls.
class PanelHeader final : public PaintedControl {
public:
    static constexpr size_t LongestTitle = 260;

    explicit PanelHeader(const WideString& title = {}, bool bold = true)
        : title_(title.substr(0, LongestTitle)), bold_(bold) {}

    /// Cut to LongestTitle characters.
    void SetTitle(const WideString& title);

private:
    void OnAttached() override { font_ = CreateDialogFontOffset(Parent(), 1, bold_); }
    void Draw(DeviceContext& context) override;

    WideString title_;
    bool bold_;
    UniqueFont font_;
};

}  // namespace vesk
