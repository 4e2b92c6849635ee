/*
 * Tests the splash window's scale, its centring and the real window it creates. The first two
 * tests run plain functions over tables; the last two show a window, read its class, styles and
 * size back from the system, and check that no timer goes on after it. Both release the mouse
 * capture after showing, so that none is held into later tests.
 */
#include <gtest/gtest.h>

#include "app/start/product_picture.h"
#include "app/start/splash_window.h"

namespace varnelo {
namespace {

TEST(SplashWindow, ScalesByWholeMultiplesOrHalvings) {
    // From 96 up, halves round up: 144 / 96 = 1.5 gives 2 and 240 / 96 = 2.5 gives 3, while 120 /
    // 96 = 1.25 gives 1. Below 96 the scale halves, but 72 still gives 1.
    const struct {
        int dpi;
        float scale;
    } cases[] = {{96, 1}, {144, 2}, {120, 1}, {72, 1}, {48, 0.5f}, {24, 0.25f}, {192, 2}, {240, 3}};
    for (const auto& c : cases) EXPECT_EQ(SplashScale(c.dpi), c.scale) << c.dpi;
}

TEST(SplashWindow, CentresWithHalvesTowardMinusInfinity) {
    // The area is x, y, width and height. (800 - 1001) / 2 = -100.5 must give -101, where integer
    // division would cut it to -100; likewise -0.5 gives -1, not 0.
    const struct {
        ItemRect area;
        SIZE size;
        POINT corner;
    } cases[] = {{{0, 0, 1920, 1080}, {481, 301}, {719, 389}},
                 {{-1280, 0, 1280, 1024}, {480, 300}, {-880, 362}},
                 {{0, 0, 800, 600}, {1001, 601}, {-101, -1}}};
    for (const auto& c : cases) {
        const POINT corner = CentredCorner(c.area, c.size);
        EXPECT_EQ(corner.x, c.corner.x) << c.size.cx;
        EXPECT_EQ(corner.y, c.corner.y) << c.size.cy;
    }
}

TEST(SplashWindow, ShowsInItsOwnClassWithShadowAndSavedBits) {
    SplashWindow splash;
    splash.Show();
    ASSERT_TRUE(splash.Exists());
    wchar_t name[16] = {};
    GetClassNameW(splash.Handle(), name, 16);
    EXPECT_STREQ(name, L"LAW");
    const auto style = static_cast<UINT>(GetClassLongPtrW(splash.Handle(), GCL_STYLE));
    EXPECT_EQ(style & (CS_DROPSHADOW | CS_SAVEBITS), UINT{CS_DROPSHADOW | CS_SAVEBITS});
    // The system's dialog procedure needs DLGWINDOWEXTRA bytes in each window of the class; this
    // class has four more.
    EXPECT_EQ(GetClassLongPtrW(splash.Handle(), GCL_CBWNDEXTRA), DLGWINDOWEXTRA + 4);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(splash.Handle(), GCLP_HBRBACKGROUND)),
              GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetWindowLongW(splash.Handle(), GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    // The whole window, its dialog frame included, is the picture at the splash's scale.
    const SIZE expected = ProductPicture(ProductPicture::Use::Splash).SizeAt(SplashScale(splash.GetDpi()));
    const ItemRect window = splash.ScreenRect();
    EXPECT_EQ(window.width, expected.cx);
    EXPECT_EQ(window.height, expected.cy);
    ReleaseCapture();
}

TEST(SplashWindow, ItsPictureStopsMovingWhenTheWindowGoes) {
    // The splash object outlives its window; the picture's frames must not tick on after it.
    SplashWindow splash;
    splash.Show();
    ASSERT_TRUE(splash.Exists());
    ReleaseCapture();
    DestroyWindow(splash.Handle());
    MSG message;
    // Ticks already due are removed without being dispatched, so that only a timer still running
    // can fail the check below.
    while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    // Leaves a running timer time to expire. The null window in the peek covers timers of any
    // window of this thread, and those tied to none.
    Sleep(200);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

}  // namespace
}  // namespace varnelo
