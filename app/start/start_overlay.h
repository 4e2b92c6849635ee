#pragma once

#include <functional>
#include <list>
#include <memory>

#include "score/model/namespace.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/dialog.h"
#include "vesk/window/timer.h"
#include "vesk/window/tooltips.h"

namespace varnelo {

namespace setting {
inline constexpr UserSetting<bool> HideHelpOverlay{L"HideHelpOverlay", false};
}

/// Covers the main window with a picture of the program at work and balloons that explain its parts, until the user
/// clicks its button or turns to something else.
class StartOverlay final : public Dialog {
public:
    /// `onClosed` runs from the message loop afterwards, and may destroy this object.
    StartOverlay(HWND owner, std::function<void()> onClosed);
    ~StartOverlay() override;

    /// Shows it over its owner, made at the first call; false when it could not be made or is already in front.
    bool Show();
    /// The owner's outer rectangle on the screen, all but its rims.
    static ItemRect AreaOver(const NativeWindow& owner);

private:
    class PicturePanel;

    void OnInit() override;
    void OnAfterInit() override;
    void OnDestroy() override;
    void CloseWhenTheUserTurnsAway();

    NativeWindow owner_;
    std::function<void()> onClosed_;
    std::unique_ptr<PicturePanel> panel_;
    std::list<TrackingTip> tips_;
    Timer closed_;
    int takeBacks_ = 0;
};

}  // namespace varnelo
