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

TEST(DirectShowGraphWriter, TakesOnlyTheFrameSizesOfDv) {
    const auto image = [](int32_t width, int32_t height, int32_t aspectX = 1, int32_t aspectY = 1) {
        ImageInfo info(PixelFormat::Bgra32, width, height);
        info.SetAspectRatio(aspectX, aspectY);
        return info;
    };
    EXPECT_EQ(DvSystemFor(image(720, 576, 16, 15)), DvSystem::Pal);
    EXPECT_EQ(DvSystemFor(image(720, 480, 8, 9)), DvSystem::Ntsc);
    // Square pixels show 640 x 480 at 4:3; other shapes do not.
    EXPECT_EQ(DvSystemFor(image(640, 480)), DvSystem::Ntsc);
    EXPECT_EQ(DvSystemFor(image(640, 480, 4, 3)), std::nullopt);
    EXPECT_EQ(DvSystemFor(image(1280, 720)), std::nullopt);

    // The system here has no DV encoder: the film fails as a whole and leaves nothing.
    const ComScope com;
    TempFolder folder;
    {
        const std::unique_ptr<DirectShowGraphWriter> writer = DirectShowGraphWriter::ForDv(folder.Path(L"dv.avi"));
        VideoFormat format;
        format.image = image(720, 576, 16, 15);
        format.frameRate = 25;
        EXPECT_TRUE(writer->CreateFrameSink(format)->IsFailed());
        EXPECT_FALSE(writer->Start());
        EXPECT_FALSE(writer->Finish());
    }
    EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace vesk
