/*
 * Opens the metronome volume popup over a test window and operates its slider from a timer,
 * because the call that opens the popup returns only once it has closed. The script moves the
 * slider, reads the stored setting while the popup is still open, and then closes it by key or by
 * activating another window. The fixture keeps the popup's result and counts the messages that
 * reach the owner.
 */
#include "editor/dialogs/options/metronome_volume_popup.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "editor/dialogs/options/program_settings.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audio/levels.h"
#include "vesk/window/timer.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

class MetronomeVolumePopupTest : public testing::Test {
protected:
    /// Runs the popup, with the script acting on its slider once it shows. Fails when the popup outlives the script.
    void Run(const std::function<void(NativeWindow bar)>& script) {
        // On a busy machine an activation left over from what ran before can reach the popup first and close it;
        // it is then opened again.
        constexpr int Tries = 3;
        bool ran = false;
        for (int attempt = 0; attempt < Tries && !ran; ++attempt) ran = TryRun(script);
        EXPECT_TRUE(ran);
    }

    bool TryRun(const std::function<void(NativeWindow bar)>& script) {
        closedWithOk = false;
        ShowWindow(owner.Handle(), SW_SHOW);
        gui::Activate(owner.Handle());
        gui::WaitForIdle();
        bool ran = false;
        Timer timer;
        Timer stillOpen;
        // The ticks arrive while the call below is still waiting. Each one looks for a visible
        // popup, and `ran` keeps the script from running twice.
        timer.StartRepeating(50ms, [&] {
            const NativeWindow popup = OwnedPopup();
            if (ran || !popup.IsVisible()) return;
            ran = true;
            const LONG_PTR style = GetWindowLongPtrW(popup, GWL_STYLE);
            // WS_CAPTION is WS_BORDER together with WS_DLGFRAME, so having it in the mask but not
            // in the expected value proves that there is no title bar.
            EXPECT_EQ(style & (WS_POPUP | WS_BORDER | WS_CLIPCHILDREN | WS_CAPTION),
                      WS_POPUP | WS_BORDER | WS_CLIPCHILDREN);
            script(gui::FindChildByClass(popup, TRACKBAR_CLASSW));
            // Cancelling a popup that outstays the script lets the call below return, so the test
            // fails instead of hanging.
            stillOpen.StartOnce(2s, [popup] {
                ADD_FAILURE() << "the popup is still open";
                popup.PostCancel();
            });
        });
        const ItemRect place{100, 100, owner.DluToPixelsX(MetronomeVolumePopupDlu.cx),
                             owner.DluToPixelsY(MetronomeVolumePopupDlu.cy)};
        closedWithOk = RunMetronomeVolumePopup(owner.Handle(), place);
        return ran;
    }

    /// The window that the owner owns, or null.
    HWND OwnedPopup() const {
        std::pair<HWND, HWND> search{owner.Handle(), nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) {
                // The enumeration hands over a single LPARAM, so the owner and the result travel
                // together as the address of a local pair.
                auto& [ownerWindow, found] = *reinterpret_cast<std::pair<HWND, HWND>*>(data);
                if (GetWindow(window, GW_OWNER) == ownerWindow) found = window;
                return found ? FALSE : TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.second;
    }

    gui::TestWindow owner{400, 200};
    int changes = 0;
    // Declared after `owner`, which its initializer uses. Both parameters must be zero: the
    // message carries no level.
    const HandlerToken counted = owner.OnMessage(WM_APP + 209, [this](WPARAM wParam, LPARAM lParam) {
        EXPECT_EQ(wParam, 0u);
        EXPECT_EQ(lParam, 0);
        ++changes;
        return Handled;
    });
    bool closedWithOk = false;
};

TEST_F(MetronomeVolumePopupTest, StoresSilenceAtTheLeftEndAndClosesOnEnterEscapeOrAnotherWindow) {
    for (const UINT key : {VK_ESCAPE, VK_RETURN}) {
        setting::MetronomeMasterVolume.Write(-3);
        changes = 0;
        Run([&](NativeWindow bar) {
            // -3 dB of -48 to +12.
            EXPECT_EQ(bar.Send(TBM_GETPOS), 75);
            SetFocus(bar);
            gui::PressKey(VK_HOME);
            EXPECT_EQ(setting::MetronomeMasterVolume.Read(), SilentDb) << "the left end is silence";
            EXPECT_GE(changes, 1);
            gui::PressKey(key);
        });
        EXPECT_EQ(setting::MetronomeMasterVolume.Read(), SilentDb) << "closing writes nothing";
        EXPECT_EQ(closedWithOk, key == VK_RETURN);
    }
    gui::TestWindow other{200, 100};
    ShowWindow(other.Handle(), SW_SHOWNA);
    Run([&](NativeWindow bar) {
        EXPECT_EQ(bar.Send(TBM_GETPOS), 0) << "silence shows at the left end";
        gui::Activate(other.Handle());
    });
    EXPECT_FALSE(closedWithOk);
    setting::MetronomeMasterVolume.Write(-3);
}

}  // namespace
}  // namespace varnelo
