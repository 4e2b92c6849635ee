#include <gtest/gtest.h>

#include "app/frame/app_frame_window.h"

namespace varnelo {
namespace {

TEST(FramePlacement, StoredPlaceFirstRunAndTooSmallSizes) {
    constexpr SIZE Minimum = {756, 520};
    constexpr SIZE Fallback = {780, 559};
    constexpr ItemRect Desktop = {0, 0, 1920, 1080};
    constexpr ItemRect SmallDesktop = {0, 0, 640, 480};
    const struct {
        const char* name;
        StoredFramePlace stored;
        ItemRect desktop;
        ItemRect expected;
    } cases[] = {
        {"first run, centred", {}, Desktop, {570, 261, 780, 559}},
        {"first run, fitted into a small desktop", {}, SmallDesktop, {0, 0, 640, 480}},
        {"first run, a stored place moved inside", {2000, -50, 800, std::nullopt}, Desktop, {1120, 0, 800, 559}},
        {"width 0 falls back", {100, 100, 0, 600}, Desktop, {100, 100, 780, 600}},
        {"a narrow width is raised", {100, 100, 500, 300}, Desktop, {100, 100, 756, 520}},
        {"later runs stay off screen", {-3000, 5000, 900, 700}, Desktop, {-3000, 5000, 900, 700}},
        {"later runs keep a size larger than the desktop", {0, 0, 900, 700}, SmallDesktop, {0, 0, 900, 700}},
    };
    for (const auto& c : cases) {
        const ItemRect place = PlaceFrame(c.stored, Minimum, Fallback, c.desktop);
        EXPECT_EQ((std::array{place.x, place.y, place.width, place.height}),
                  (std::array{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.name;
    }
}

}  // namespace
}  // namespace varnelo
