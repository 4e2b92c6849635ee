#include "vesk/video/windows_media_runtime.h"

#include <gtest/gtest.h>

#include "vesk/core/system_info.h"

namespace vesk {
namespace {

TEST(WindowsMediaRuntime, CountsAsMissingUnderWine) {
    // Wine's runtime has every function, but its file sink ends the process: the probe must not get that far.
    ASSERT_TRUE(IsRunningUnderWine());
    EXPECT_FALSE(WindowsMediaSupportsVersion(WindowsMediaVersionId::V9));
    EXPECT_EQ(WindowsMediaVersion(), WindowsMediaVersionId::None);
    EXPECT_FALSE(WindowsMediaSupportsVersion(WindowsMediaVersionId::None, false));
}

}  // namespace
}  // namespace vesk
