#include <gtest/gtest.h>

#include "app/start/splash_window.h"

namespace varnelo {
namespace {

TEST(SplashWindow, ScalesByWholeMultiplesOrHalvings) {
    const struct {
        int dpi;
        float scale;
    } cases[] = {{96, 1}, {144, 2}, {120, 1}, {72, 1}, {48, 0.5f}, {24, 0.25f}, {192, 2}, {240, 3}};
    for (const auto& c : cases) EXPECT_EQ(SplashScale(c.dpi), c.scale) << c.dpi;
}

}  // namespace
}  // namespace varnelo
