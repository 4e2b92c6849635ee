#pragma once

#include "score/model/namespace.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// The background of a window without scores. For some users it invites them to get the program for their phone.
class QrPanel final : public PaintedControl {
private:
    void OnAttached() override;
    void OnSize() override { InvalidateAll(); }
    void Draw(DeviceContext& context) override;
    void DrawInvitation(DeviceContext& context) const;

    bool invites_ = false;
    UniqueFont headingFont_;
    UniqueFont bodyFont_;
};

}  // namespace varnelo
