/*
 * Shows a small popup with one slider for the metronome's master volume and waits until it closes.
 * A movement of the slider is stored at once and reported to the owner window, so closing the
 * popup has nothing left to save.
 */
#include "editor/dialogs/options/metronome_volume_popup.h"

#include "editor/dialogs/options/program_settings.h"
#include "vesk/audioui/volume_slider.h"
#include "vesk/window/dialog.h"
#include "vesk/window/dialog_template.h"
#include "vesk/window/message_loop.h"

namespace varnelo {
namespace {

class MetronomeVolumePopup final : public Dialog {
public:
    MetronomeVolumePopup(const ItemRect& screenRect, HWND owner) : screenRect_(screenRect), owner_(owner) {}

private:
    static constexpr int SliderId = 10000;

    void OnInit() override {
        MoveClamped(screenRect_);
        slider_.Create(*this, SliderId);
        slider_.Move(ClientRect());
        slider_.SetValue(setting::MetronomeMasterVolume.Read());
        // Attached after SetValue, so showing the stored volume does not write it back.
        OnControl(SliderId, EN_CHANGE, [this] {
            // The slider's lowest position means silence: there SilentDb is stored instead of
            // MinMetronomeDb.
            setting::MetronomeMasterVolume.Write(slider_.Value() == MinMetronomeDb ? SilentDb : slider_.Value());
            // Sent after the write, so an owner that reads the setting in its handler finds the
            // new volume.
            SendMessageW(owner_, MetronomeVolumeChangedMessage, 0, 0);
        });
        CloseOnDeactivate();
    }

    void OnHelp() override { PostCommandToParent(IDHELP); }

    ItemRect screenRect_;
    HWND owner_;
    VolumeSlider slider_{{MinMetronomeDb, MaxMetronomeDb}};
};

}  // namespace

bool RunMetronomeVolumePopup(HWND owner, const ItemRect& screenRect) {
    MetronomeVolumePopup popup(screenRect, owner);
    if (!popup.CreateModelessFromTemplate(owner, DialogTemplate({.style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN}))) {
        return false;
    }
    ShowWindow(popup, SW_SHOW);
    // Blocks until the popup closes, which keeps the local `popup` alive for as long as its
    // window.
    RunDialogLoop(popup);
    return popup.Result() == IDOK;
}

}  // namespace varnelo
