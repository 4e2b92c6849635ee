#include "vesk/video/directshow_writer.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/com.h"

namespace vesk {
namespace {

TEST(DirectShowGraphWriter, LeavesNothingWithoutItsCompressor) {
    const ComScope com;
    TempFolder folder;
    const WideString path = folder.Write(L"film.avi", "older");
    {
        DirectShowGraphWriter writer(path, L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\none");
        ASSERT_TRUE(writer.IsUsable());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        EXPECT_TRUE(writer.CreateFrameSink(format)->IsFailed());
        EXPECT_FALSE(writer.Start());
        EXPECT_FALSE(writer.Finish());
    }
    {
        // A writer that is dropped unfinished leaves the older file too.
        DirectShowGraphWriter writer(path, L"");
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        EXPECT_TRUE(writer.CreateFrameSink(format)->IsFailed());
    }
    EXPECT_EQ(folder.Read(L"film.avi"), "older");
    EXPECT_EQ(folder.Names(), StringList{L"film.avi"});
}

}  // namespace
}  // namespace vesk
