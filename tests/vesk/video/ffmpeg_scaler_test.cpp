/*
 * Checks the swscale-backed resizer, first plugged into the image library through SetPlanarScaler
 * and then called directly through ScaleWithSwscale. A two-tone picture from Halves makes range or
 * position errors visible in a few pixels. The closing calls pin what the direct function refuses.
 */
#include "vesk/video/ffmpeg_scaler.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/core/scope.h"
#include "vesk/video/ffmpeg_library.h"

namespace vesk {
namespace {

using FfmpegScaler = ComponentTest;
using enum PixelFormat;

/// Luma 16 on the left half and 235 on the right, with flat chroma.
RasterImage Halves(PixelFormat format, int width, int height) {
    RasterImage image(format, width, height);
    image.FillColour({128, 128, 128});
    const Plane luma = image.GetPlane();
    for (int y = 0; y < height; ++y) {
        // The edge falls at width / 2: for width 32, columns 0 to 15 hold 16 and 16 to 31 hold
        // 235.
        for (int x = 0; x < width; ++x) luma.Row(y)[x] = x < width / 2 ? 16 : 235;
    }
    return image;
}

TEST_F(FfmpegScaler, ResizesPlanarPicturesForTheImageLibrary) {
    ASSERT_TRUE(FfmpegLibrary::Instance().IsLoaded());
    SetPlanarScaler(FfmpegPlanarScaler());
    // The scaler is shared state outside the fixture, so it is unset even when an ASSERT leaves
    // the test early.
    const ScopeExit unset([] { SetPlanarScaler({}); });
    for (const PixelFormat format : {Yuv420, Yuv420Full}) {
        const RasterImage source = Halves(format, 32, 16);
        const uint8_t chroma = source.GetPlane(PlaneId::U).Row(0)[0];
        const RasterImage resized = ResizeImage(source, 16, 8, ResizeMethod::Smooth);
        ASSERT_TRUE(resized.IsValid());
        const ConstPlane luma = resized.GetPlane();
        // Halving 32 columns moves the edge to column 8, so columns 0 and 15 lie outside the
        // filter's reach and must keep their exact values.
        EXPECT_EQ(luma.Row(4)[0], 16);
        EXPECT_EQ(luma.Row(4)[15], 235);
        EXPECT_EQ(resized.GetPlane(PlaneId::V).Row(3)[7], chroma);
        // A destination that is only described is given its pixels.
        RasterImage fast;
        fast.ReshapeLike(ImageInfo(format, 64, 8));
        ASSERT_TRUE(ResizeImageFast(fast, source));
        EXPECT_EQ(fast.GetPlane().Row(7)[63], 235);
        EXPECT_EQ(fast.GetPlane().Row(0)[0], 16);
    }

    // One format on both sides, with all three planes.
    RasterImage full(Yuv420Full, 16, 8);
    EXPECT_FALSE(ScaleWithSwscale(Halves(Yuv420, 32, 16), full, SwscaleFilter::Bilinear));
    RasterImage packed(Yuy2, 16, 8);
    EXPECT_FALSE(ScaleWithSwscale(RasterImage(Yuy2, 32, 16), packed, SwscaleFilter::Bilinear));
    RasterImage rgb(Bgra32, 16, 8);
    EXPECT_FALSE(ScaleWithSwscale(RasterImage(Bgra32, 32, 16), rgb, SwscaleFilter::Bicubic));
    RasterImage described;
    described.ReshapeLike(ImageInfo(Yuv420, 16, 8));
    EXPECT_FALSE(ScaleWithSwscale(Halves(Yuv420, 32, 16), described, SwscaleFilter::Bicubic));
}

}  // namespace
}  // namespace vesk
