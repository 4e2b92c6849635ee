#pragma once

#include "vesk/window/painted_control.h"

namespace vesk {

/// A shaded bar that titles a group of controls.
class PanelHeader final : public PaintedControl {
public:
    explicit PanelHeader(WideString title = {}, bool bold = true) : title_(std::move(title)), bold_(bold) {}

    void SetTitle(const WideString& title);

private:
    void OnAttached() override { font_ = CreateDialogFontOffset(Parent(), 1, bold_); }
    void Draw(DeviceContext& context) override;

    WideString title_;
    bool bold_;
    UniqueFont font_;
};

}  // namespace vesk
