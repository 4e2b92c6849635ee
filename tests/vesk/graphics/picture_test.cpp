/*
 * Checks that a built-in picture is used unchanged where its stored size fits and resampled for
 * other sizes. The result is asked for as an image, a bitmap, an icon and a drawing on a context,
 * and its alpha is compared with fixed values or with the stored resource. A second test reads an
 * SVG resource and expects an unknown number to fail.
 */
#include "vesk/graphics/picture.h"

#include <gtest/gtest.h>

#include "pictures/controls.h"
#include "pictures/graphics.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/svg_picture.h"
#include "vesk/image/image_loading.h"

namespace vesk {
namespace {

TEST(Picture, TakesTheStoredSizeThatFitsAndResamplesForOthers) {
    constexpr Picture arrow = picture::ZoomMenuArrow;
    EXPECT_EQ(PictureSize(arrow, 144).cx, 24);
    const RasterImage stored =
        LoadImageFromResource(MAKEINTRESOURCEW(static_cast<int>(arrow)), ImageType::Png, nullptr, L"PICTURE150");
    for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(PictureImage(arrow, 24, 24).Pixel(x, 12).alpha, stored.Pixel(x, 12).alpha);
    }
    EXPECT_EQ(PictureImage(arrow, 20, 20).Pixel(10, 9).alpha, 255);
    EXPECT_EQ(PictureImage(arrow, 20, 20, PictureLook::Disabled).Pixel(10, 9).alpha, 127);
    EXPECT_EQ(GetBitmapSize(PictureBitmap(arrow, 20, 20)).value().cx, 20);
    EXPECT_NE(PictureIcon(arrow, 20, 20), nullptr);
    EXPECT_EQ(PictureBitmap(Picture::None, 16, 16), nullptr);

    RasterImage target(PixelFormat::Bgra32, 40, 40);
    GraphicsContext context(target);
    context.Scale(1.5f, 1.5f);
    // Under the scale of 1.5, 16 units become 24 pixels, the stored size, and the edge at 2.1
    // becomes 3.15. The picture must then start on whole pixel 3, or its pixels would be blended.
    DrawPicture(context, arrow, RectF::FromSize(2.1f, 2.1f, 16, 16));
    EXPECT_EQ(target.Pixel(3 + 9, 3 + 12).alpha, stored.Pixel(9, 12).alpha);
}

TEST(Picture, TheMakersLogoCanBeRead) {
    SvgPicture logo;
    ASSERT_EQ(ReadSvgResource(static_cast<int>(picture::MakerLogo), logo), TaskResult::Done);
    ASSERT_FALSE(logo.items.empty());
    EXPECT_EQ(logo.items[0].fill.stops.size(), 2u);
    EXPECT_EQ(ReadSvgResource(1, logo), TaskResult::Failed);
}

}  // namespace
}  // namespace vesk
