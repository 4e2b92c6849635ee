/*
 * Opens the About dialog and checks its layout, its picture and its licence tab from inside. In
 * these tests an ExpectDialog is set up before ShowAboutDialog is called; its callback gets the
 * dialog's items, does the checks and presses OK to end the dialog. An expectation made after the
 * call would come too late.
 */
#include <gtest/gtest.h>

#include "app/help/about_dialog.h"
#include "app/install/agreement.h"
#include "score/model/namespace.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {
namespace {

TEST(AboutDialog, FramesThePictureWithItsTabsAndPutsTheButtonBelowAtTheRight) {
    gui::TestWindow owner;
    const gui::ExpectDialog user(L"Over Varnelo", [](DialogItems dialog) {
        const ItemRect picture = dialog.Item(999).RectInParent();
        const ItemRect tabs = dialog.Item(101).RectInParent();
        const ItemRect text = dialog.Item(998).RectInParent();
        const ItemRect ok = dialog.Item(IDOK).RectInParent();
        const int t = dialog.DluToPixelsY(16);
        EXPECT_EQ(picture, (ItemRect{1, t + 2, picture.width, picture.height}));
        // The strip starts at the left edge and is 4 pixels wider than the picture, while the
        // client area checked below is 2 wider. For a picture 400 wide the strip is 404 and the
        // client area 402, so 2 pixels of the strip fall outside at the right.
        EXPECT_EQ(tabs, (ItemRect{0, 2, picture.width + 4, t + picture.height + 2}));
        EXPECT_EQ(text, (ItemRect{dialog.DluToPixelsX(2) + 1, t + 2, picture.width - dialog.DluToPixelsX(2),
                                  picture.height}));
        EXPECT_EQ(ok,
                  (ItemRect{tabs.Right() - dialog.DluToPixelsX(7) - dialog.DluToPixelsX(50),
                            tabs.Bottom() + dialog.DluToPixelsY(4), dialog.DluToPixelsX(50), dialog.DluToPixelsY(14)}));
        EXPECT_EQ(dialog.ClientRect().width, picture.width + 2);
        // The button starts 4 dialog units below the strip, is 14 high and leaves 7 free under it;
        // the strip itself ends at t + picture.height + 4 pixels.
        EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(7 + 14 + 4) + t + picture.height + 4);
        EXPECT_FALSE(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CLIPCHILDREN);
        gui::Screenshot(dialog, L"about");
        gui::PressButton(dialog.Item(IDOK));
    });
    ShowAboutDialog(owner.Handle());
}

// The moving chevrons belong to the splash screen; the same picture in the box stands still without them.
TEST(AboutDialog, ThePictureHasNoChevrons) {
    gui::TestWindow owner;
    const gui::ExpectDialog user(L"Over Varnelo", [](DialogItems dialog) {
        const RasterImage picture = gui::Capture(dialog.Item(999));
        constexpr Color Chevron{255, 249, 0};
        int chevronPixels = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) chevronPixels += picture.Pixel(x, y) == Chevron ? 1 : 0;
        }
        // An empty capture would also count no chevron pixels, so the width is checked as well.
        EXPECT_GT(picture.Width(), 0);
        EXPECT_EQ(chevronPixels, 0);
        gui::PressButton(dialog.Item(IDOK));
    });
    ShowAboutDialog(owner.Handle());
}

// The terms shown are those that the user agreed to when installing, with the components' own after them.
TEST(AboutDialog, TheLicenceTabShowsTheAgreementOfTheInstallation) {
    gui::TestWindow owner;
    const gui::ExpectDialog user(L"Over Varnelo", [](DialogItems dialog) {
        const HWND tabs = dialog.Item(101);
        // Selecting a tab by message sends no TCN_SELCHANGE, so the test sends the notification
        // itself; without it the dialog would not learn of the change.
        TabCtrl_SetCurSel(tabs, 1);
        NMHDR change = {tabs, 101, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(dialog, WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&change));
        EXPECT_TRUE(dialog.Item(998).IsVisible());
        EXPECT_TRUE(dialog.GetDlgItemString(998).starts_with(EndUserAgreement));
        gui::PressButton(dialog.Item(IDOK));
    });
    ShowAboutDialog(owner.Handle());
}

}  // namespace
}  // namespace varnelo
