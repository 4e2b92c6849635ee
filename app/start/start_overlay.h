#pragma once

#include <list>
#include <memory>

#include "score/model/namespace.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/dialog.h"
#include "vesk/window/tooltips.h"

namespace varnelo {

namespace setting {
inline constexpr UserSetting<bool> HideHelpOverlay{L"HideHelpOverlay", false};
}

/// Covers the main window with a picture of the program at work and balloons that explain its parts, until the user
/// clicks its button or turns to something else.
class StartOverlay final : public Dialog {
public:
    /// The owner hears NotificationMessage(ClosedCode), posted, once the overlay's window has gone; it may then
    /// destroy this object.
    static constexpr ItemId ClosedCode = 13;

    explicit StartOverlay(HWND owner);
    ~StartOverlay() override;

    /// Shows it over its owner, made at the first call; false when it could not be made or is already in front.
    bool Show();
    /// Whether this process has shown an overlay.
    static bool HasBeenShown();
    /// Whether an overlay is on the screen now.
    static bool IsShowing();
    /// The owner's outer rectangle on the screen, all but its rims.
    static ItemRect AreaOver(const NativeWindow& owner);

private:
    class PicturePanel;

    void OnInit() override;
    void OnAfterInit() override;
    void OnDestroy() override;
    void CloseWhenTheUserTurnsAway();

    NativeWindow owner_;
    std::unique_ptr<PicturePanel> panel_;
    std::list<TrackingTip> tips_;
    int takeBacks_ = 0;
};

}  // namespace varnelo
