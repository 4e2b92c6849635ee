#include "app/start/start_overlay.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {
namespace {

/// The overlay covers its owner until its button is clicked or the user turns to another window; either way the owner
/// hears of it once, by a posted notification. The picture is stretched over a window of any shape.
TEST(StartOverlay, StaysUntilItsButtonOrAnotherWindowTakesTheUser) {
    gui::TestWindow owner(1280, 720);
    int closings = 0;
    owner.OnMessage(NotificationMessage(StartOverlay::ClosedCode), [&](WPARAM, LPARAM) {
        EXPECT_FALSE(InSendMessage());
        ++closings;
        return Handled;
    });
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "another window");
        // As at start-up, where the splash window has only just gone: the focus that the system then hands to the
        // owner is not the user turning away.
        { const gui::TestWindow splash(300, 200); }
        StartOverlay overlay(owner);
        ASSERT_TRUE(overlay.Show());
        EXPECT_TRUE(StartOverlay::HasBeenShown());
        gui::WaitForIdle();
        ASSERT_TRUE(overlay.Exists());
        if (byButton) gui::Screenshot(overlay, L"start_overlay");

        // Outside the button nothing happens.
        gui::Click(overlay, POINT{10, 10});
        EXPECT_TRUE(overlay.Exists());
        if (byButton) {
            gui::Click(overlay, overlay.ClientRect().Centre());
        } else {
            const gui::TestWindow elsewhere(200, 100);
            gui::Click(elsewhere);
        }
        EXPECT_TRUE(gui::WaitUntil([&] { return !overlay.Exists(); }));
        EXPECT_TRUE(gui::WaitUntil([&] { return closings == (byButton ? 1 : 2); }));
    }

    owner.ResizeClientArea(800, 600);
    StartOverlay fourByThree(owner);
    EXPECT_TRUE(fourByThree.Show());
    EXPECT_TRUE(fourByThree.Exists());
}

/// The button is of the size its panel allows, in the overlay's red, over the softened picture.
TEST(StartOverlay, ASmallPanelHasTheSmallerButton) {
    constexpr Color Face{197, 41, 46};
    const struct {
        int width, height;
        SIZE button;  // In dialog units.
    } cases[] = {{1280, 720, {232, 48}}, {560, 320, {120, 18}}};
    for (const auto& size : cases) {
        SCOPED_TRACE(size.width);
        gui::TestWindow owner(size.width, size.height);
        StartOverlay overlay(owner);
        ASSERT_TRUE(overlay.Show());
        gui::MoveMouse(overlay, {1, 1});
        gui::WaitForIdle();
        const RasterImage shown = gui::Capture(overlay);
        const int width = overlay.DluToPixelsX(size.button.cx);
        const int height = overlay.DluToPixelsY(size.button.cy);
        const int top = (shown.Height() - height) / 2;
        int red = 0;
        for (int x = 0; x < shown.Width(); ++x) red += shown.Pixel(x, top + 1) == Face;
        EXPECT_EQ(red, width);
        EXPECT_EQ(shown.Pixel(shown.Width() / 2, top - 1) == Face, false);
        EXPECT_EQ(shown.Pixel(shown.Width() / 2, top + height - 1), Face);
        gui::Screenshot(overlay, size.width > 1000 ? L"start_overlay_full" : L"start_overlay_small");
    }
}

}  // namespace
}  // namespace varnelo
