/*
 * Checks the vesk image operations against pixel values worked out by hand: blending, greyscale,
 * flips, cropping with quarter turns, scaling, softening and drawing through GDI. Most tests build
 * a tiny image from raw bytes or blue levels, run one operation on it and compare the bytes or
 * ARGB values that come out, so an expected list reads row by row like the picture. The refusals
 * are tested beside the results, because callers depend on the difference between Failed,
 * Cancelled and a Done that changed nothing. Two settings reach beyond a single call, the planar
 * scaler and the available memory, and the tests that change them put them back or confine them to
 * a scope.
 */
#include "test_images.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/memory.h"
#include "vesk/image/crop_rotate.h"
#include "vesk/image/gdi_image.h"
#include "vesk/image/gdiplus_api.h"
#include "vesk/image/gdiplus_bitmap.h"
#include "vesk/image/image_blur.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_operations.h"
#include "vesk/image/image_scaling.h"

namespace vesk {
namespace {

using enum PixelFormat;

/// An opaque image with these blue levels.
RasterImage Blues(PixelFormat format, int width, const ByteBuffer& levels) {
    // The height follows from the number of levels, so that number has to be a multiple of the
    // width: six levels at width 3 give two rows. A remainder would send SetPixel to a row the
    // image lacks.
    RasterImage image(format, width, static_cast<int>(levels.size()) / width);
    for (int i = 0; i < std::ssize(levels); ++i) image.SetPixel(i % width, i / width, {0, 0, levels[i]});
    return image;
}

// Narrowing each 0xAARRGGBB value to a byte keeps its lowest eight bits, which are the blue. Red,
// green and alpha drop out of the comparison, so tests that care about them use PixelsOf.
ByteBuffer BluesOf(const RasterImage& image) {
    const Argbs pixels = PixelsOf(image);
    return {pixels.begin(), pixels.end()};
}

TEST(ImageOperations, BlendByAlpha) {
    // The bytes lie in the order blue, green, red, alpha: a half transparent red, then a half
    // transparent mix of blue 200, green 100 and red 50.
    RasterImage image = ImageOfBytes(Bgra32, 2, 1, {0, 0, 255, 128, 200, 100, 50, 128});
    // Over white the red keeps 255, while green and blue take the background's share, 255 * (255 -
    // 128) / 255 = 127 or 0x7F. Without a background colour the alpha is just dropped and the red
    // stays pure.
    EXPECT_EQ(FlattenToBgr24(image, colors::White).Pixel(0, 0).Rgb(), 0xFF7F7Fu);
    EXPECT_EQ(FlattenToBgr24(image, std::nullopt).Pixel(0, 0).Rgb(), 0xFF0000u);
    // The top bit is clear in this Xrgb1555 pixel, yet it stays blue and does not turn white: in
    // this format the bit is no alpha.
    EXPECT_EQ(PixelsOf(FlattenToBgr24(ImageOfBytes(Xrgb1555, 1, 1, {0x1F, 0}), colors::White)), Argbs{0xFF0000FF});
    // An opacity above 255 counts as full, so 300 leaves the alphas as they were. A format without
    // alpha starts from opaque, hence 0x80 for the Bgr24 pixel at 128.
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(image, 300)), PixelsOf(image));
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(Blues(Bgr24, 1, {9}), 128)), Argbs{0x80000009});
    // This one works in place and blends towards black: the second pixel's 200, 100 and 50 at
    // alpha 128 of 255 become 100, 50 and 25.
    ASSERT_EQ(FlattenAlpha(image), TaskResult::Done);
    EXPECT_EQ(image.Pixel(1, 0), (Color{25, 50, 100}));
    // A transparent 16-bit pixel becomes opaque black; an opaque one stays.
    RasterImage words = ImageOfBytes(Argb1555, 2, 1, {0x34, 0x12, 0x34, 0x92});
    ASSERT_EQ(FlattenAlpha(words), TaskResult::Done);
    EXPECT_EQ(FirstBytes(words, 4), (ByteBuffer{0x00, 0x80, 0x34, 0x92}));
    // Opaque pixels stay as they are, in a row of their own or beside a translucent one.
    RasterImage rows = ImageOfBytes(Bgra32, 2, 2, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 200, 100, 50, 0});
    ASSERT_EQ(FlattenAlpha(rows), TaskResult::Done);
    EXPECT_EQ(PixelsOf(rows), (Argbs{0xFF030201, 0xFF060504, 0xFF090807, 0xFF000000}));
}

// The weights 76, 155 and 25 add up to 256, so the shift by 8 maps white to white and cannot
// overflow a byte. Alpha bytes pass through, Argb1555 comes out with its top bit set even where it
// went in clear, and Xrgb1555 keeps the bit it had.
TEST(ImageOperations, GreyscaleTurnsTheListedFormatsAndLeavesTheRest) {
    // Red 200, green 100, blue 50 gives grey (76 * 200 + 155 * 100 + 25 * 50) >> 8 = 124.
    for (const auto& [format, before, after] :
         {std::tuple{Bgra32, ByteBuffer{50, 100, 200, 9}, ByteBuffer{124, 124, 124, 9}},
          {Bgr24, {50, 100, 200}, {124, 124, 124}},
          {Rgba32, {200, 100, 50, 9}, {124, 124, 124, 9}},
          {Rgb24, {200, 100, 50}, {200, 100, 50}},
          // Red 31, green 0, blue 31, widened to 255, 0, 255: grey 100 goes back as 12 in each 5-bit field and 25 in
          // the 6-bit one.
          {Rgb565, {0x1F, 0xF8}, {0x2C, 0x63}},
          {Argb1555, {0x1F, 0x7C}, {0x8C, 0xB1}},
          {Xrgb1555, {0x1F, 0xFC}, {0x8C, 0xB1}},
          {Xrgb1555, {0x1F, 0x7C}, {0x8C, 0x31}}}) {
        RasterImage image = ImageOfBytes(format, 1, 1, before);
        // Done is also the answer for a format that is left alone, such as Rgb24 here and the
        // planar picture below. Only the image without pixels fails, so the result does not tell a
        // caller whether anything turned grey.
        ASSERT_EQ(MakeGreyscale(image), TaskResult::Done);
        EXPECT_EQ(FirstBytes(image, after.size()), after) << static_cast<int>(format);
    }
    RasterImage planar = ImageOfBytes(Yuv420, 2, 1, {1, 2, 3, 4});
    ASSERT_EQ(MakeGreyscale(planar), TaskResult::Done);
    EXPECT_EQ(FirstBytes(planar, 4), (ByteBuffer{1, 2, 3, 4}));
    RasterImage none;
    EXPECT_EQ(MakeGreyscale(none), TaskResult::Failed);
}

// The new alpha is the old one times the opacity over 255: 128 at opacity 128 gives 64 or 0x40,
// and 255 gives 0x80. Colours are not scaled, which is why the fully transparent pixel still
// carries its blue.
TEST(ImageOperations, ATranslucentCopyScalesTheAlphaEachPixelHas) {
    // A watermark from a picture with a transparent background keeps that background transparent at any opacity.
    const RasterImage logo = ImageOfBytes(Bgra32, 3, 1, {0, 0, 255, 128, 0, 255, 0, 255, 255, 0, 0, 0});
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(logo, 128)), (Argbs{0x40FF0000, 0x8000FF00, 0x000000FF}));
    // An opacity below zero counts as zero: the alphas vanish and the colours remain.
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(logo, -5)), (Argbs{0x00FF0000, 0x0000FF00, 0x000000FF}));
    // The single alpha bit of Argb1555 widens to 0 or 255 before it is scaled, so opacity 51 gives
    // 0x33 for the set bit and 0 for the clear one.
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(ImageOfBytes(Argb1555, 2, 1, {0x1F, 0x80, 0x1F, 0x00}), 51)),
              (Argbs{0x330000FF, 0x000000FF}));
    EXPECT_FALSE(MakeTranslucentCopy(RasterImage{}, 128).IsValid());
    // A picture without colours of its own reads as magenta, and is copied at its size all the same.
    EXPECT_EQ(PixelsOf(MakeTranslucentCopy(RasterImage(Yuv420, 2, 1), 128)), Argbs(2, 0x80FF00FF));
}

// RGB pictures flip whole pixels, while the video formats need care with chroma, which pairs of
// pixels share. The cases run from plain rows through packed and planar layouts to odd widths,
// padding and refused modes.
TEST(ImageOperations, Flip) {
    for (const auto& [mode, expected] : {std::pair{FlipMode::Mirror, ByteBuffer{3, 2, 1, 6, 5, 4}},
                                         {FlipMode::UpsideDown, {4, 5, 6, 1, 2, 3}},
                                         {FlipMode::Both, {6, 5, 4, 3, 2, 1}}}) {
        RasterImage image = Blues(Bgr24, 3, {1, 2, 3, 4, 5, 6});
        ASSERT_EQ(FlipImage(image, mode), TaskResult::Done);
        EXPECT_EQ(BluesOf(image), expected);
    }
    // Four pixels with luma 1 to 4, the first two sharing chroma 10 and 11, the last two 20 and
    // 21. Mirroring swaps the pairs and the two lumas within each pair, but U and V keep their
    // places: 4, 20, 3, 21 comes first.
    RasterImage packed = ImageOfBytes(Yuy2, 4, 1, {1, 10, 2, 11, 3, 20, 4, 21});
    // Width 3 leaves two chroma samples to a row, the width being halved and rounded up: luma 1,
    // 2, 3, then U 10, 20 and V 11, 21. Each plane is turned on its own.
    RasterImage planar = ImageOfBytes(Yuv420, 3, 1, {1, 2, 3, 10, 20, 11, 21});
    ASSERT_EQ(FlipImage(packed, FlipMode::Mirror), TaskResult::Done);
    ASSERT_EQ(FlipImage(planar, FlipMode::Both), TaskResult::Done);
    EXPECT_EQ(FirstBytes(packed, 8), (ByteBuffer{4, 20, 3, 21, 2, 10, 1, 11}));
    EXPECT_EQ(FirstBytes(planar, 7), (ByteBuffer{3, 2, 1, 20, 10, 21, 11}));
    // Of an odd width the last pixel, alone in its pair, comes first.
    RasterImage odd = ImageOfBytes(Yuy2, 3, 1, {1, 10, 2, 11, 3, 20, 3, 21});
    ASSERT_EQ(FlipImage(odd, FlipMode::Mirror), TaskResult::Done);
    // The pair that now ends the row holds only the pixel with luma 1, and its unused second luma
    // slot repeats that value.
    EXPECT_EQ(FirstBytes(odd, 8), (ByteBuffer{3, 20, 2, 21, 1, 10, 1, 11}));

    // Of a planar picture upside down only the samples move: what lies past them in each row stays.
    ImageInfo padded(Yuv420, 3, 2);
    padded.ComputeAlignedStride();
    RasterImage tall(padded);
    const Plane luma = tall.GetPlane();
    // Without room past the third sample, the markers below would have nowhere to go and the
    // padding check would prove nothing.
    ASSERT_GT(luma.stride, 3);
    // Each row gets its own marker over its full stride before the samples are laid over its
    // start. A flip that swapped whole rows would carry the markers along, and the fourth byte
    // compared below would show it.
    std::fill_n(luma.Row(0), luma.stride, uint8_t{0xAA});
    std::fill_n(luma.Row(1), luma.stride, uint8_t{0xBB});
    // The temporary buffer lives until the end of the full statement, so the iterator into it is
    // still valid while copy_n runs.
    std::copy_n(ByteBuffer{1, 2, 3}.begin(), 3, luma.Row(0));
    std::copy_n(ByteBuffer{4, 5, 6}.begin(), 3, luma.Row(1));
    ASSERT_EQ(FlipImage(tall, FlipMode::UpsideDown), TaskResult::Done);
    EXPECT_EQ(ByteBuffer(luma.Row(0), luma.Row(0) + 4), (ByteBuffer{4, 5, 6, 0xAA}));
    EXPECT_EQ(ByteBuffer(luma.Row(1), luma.Row(1) + 4), (ByteBuffer{1, 2, 3, 0xBB}));

    // A single row cannot be turned upside down, but it can be turned round; a mode beyond the four changes nothing.
    RasterImage row = Blues(Bgra32, 3, {1, 2, 3});
    // For RGB a flip that has nothing to exchange is a failure, while Both still has the mirroring
    // to do and succeeds.
    EXPECT_EQ(FlipImage(row, FlipMode::UpsideDown), TaskResult::Failed);
    ASSERT_EQ(FlipImage(row, FlipMode::Both), TaskResult::Done);
    EXPECT_EQ(BluesOf(row), (ByteBuffer{3, 2, 1}));
    const auto unknown = static_cast<FlipMode>(4);
    EXPECT_EQ(FlipImage(row, unknown), TaskResult::Failed);
    // Planar pictures answer an unknown mode with Done where RGB answers Failed. Neither is
    // altered: the planar bytes checked below are still those left by the earlier flip with Both.
    EXPECT_EQ(FlipImage(planar, unknown), TaskResult::Done);
    EXPECT_EQ(BluesOf(row), (ByteBuffer{3, 2, 1}));
    EXPECT_EQ(FirstBytes(planar, 7), (ByteBuffer{3, 2, 1, 20, 10, 21, 11}));
}

TEST(CropRotate, TurnsAndFillsTheOverhang) {
    // Two columns and three rows: 1 2, 3 4, 5 6. Turned right this reads 5 3 1, 6 4 2.
    const RasterImage source = Blues(Bgr24, 2, {1, 2, 3, 4, 5, 6});
    // The rectangle is in coordinates of the turned picture, and its corners may come in either
    // order. For the half turn the picture reads 6 5, 4 3, 2 1; the rectangle from (1, -1) to (3,
    // 2) takes the row above it and the column to its right, so only 5 and 3 are picture.
    for (const auto& [request, expected] :
         {std::pair{MakeCropRequest(0, 0, 3, 2, QuarterTurn::Right), ByteBuffer{5, 3, 1, 6, 4, 2}},
          {MakeCropRequest(3, 2, 0, 0, QuarterTurn::Left), {2, 4, 6, 1, 3, 5}},
          {MakeCropRequest(1, -1, 3, 2, QuarterTurn::Half), {0, 0, 5, 0, 3, 0}},
          {MakeCropRequest(-1, 2, 2, 4), {0, 5, 6, 0, 0, 0}},
          {MakeCropRequest(5, 5, 6, 6), {0}}}) {
        // The size comes from the request's own fields, which works for the swapped corners
        // because MakeCropRequest has put them in order. The destination starts out patterned, so
        // overhang that is not filled shows up.
        RasterImage result = PatternImage(Bgr24, request.right - request.left, request.bottom - request.top);
        ASSERT_EQ(CropRotateImage(source, request, result), TaskResult::Done);
        EXPECT_EQ(BluesOf(result), expected);
    }
    CropRotateRequest turned = MakePlanarCropRequest(0, 0, 1, 1);
    turned.angle = QuarterTurn::Right;
    // SetCropRect orders the corners as well and replaces the rectangle alone: the angle set
    // before it and the planar fill values survive.
    SetCropRect(turned, 3, 2, 0, 0);
    EXPECT_EQ(turned.angle, QuarterTurn::Right);
    EXPECT_EQ(std::tuple(turned.left, turned.top, turned.right, turned.bottom), std::tuple(0, 0, 3, 2));
    EXPECT_EQ(std::tuple(turned.fillY, turned.fillU, turned.fillV), std::tuple(16, 128, 128));

    // Planar pictures are filled with the black of their range, also where the rectangle misses them altogether.
    for (const auto& [format, request, expected] :
         {std::tuple{Yuv420, MakeCropRequest(-2, 0, 2, 1), ByteBuffer{16, 16, 1, 2, 128, 3, 128, 4}},
          {Yuv420Full, MakeCropRequest(-2, 0, 2, 1), {0, 0, 1, 2, 128, 3, 128, 4}},
          {Yuv420, MakeCropRequest(2, 1, 6, 2), {16, 16, 16, 16, 128, 128, 128, 128}},
          {Yuv420Full, MakeCropRequest(-4, 0, 0, 1), {0, 0, 0, 0, 128, 128, 128, 128}}}) {
        // The nines stand for old content that the fill has to overwrite in all three planes. With
        // left at -2 the luma gains two black samples and each chroma plane one, giving 16, 16, 1,
        // 2, then 128, 3 and 128, 4.
        RasterImage bars = ImageOfBytes(format, 4, 1, {9, 9, 9, 9, 9, 9, 9, 9});
        ASSERT_EQ(CropRotatePlanar(ImageOfBytes(format, 2, 1, {1, 2, 3, 4}), request, bars), TaskResult::Done);
        EXPECT_EQ(FirstBytes(bars, 8), expected) << static_cast<int>(format) << " from " << request.left;
    }
    // Source and destination must agree even on the range, since the planar crop copies samples
    // and converts nothing.
    RasterImage other(Yuv420Full, 2, 1);
    EXPECT_EQ(CropRotatePlanar(ImageOfBytes(Yuv420, 2, 1, {1, 2, 3, 4}), MakeCropRequest(0, 0, 2, 1), other),
              TaskResult::Failed);
    // A request made for video's range says so, but the full range still gets its own black.
    const CropRotateRequest video = MakePlanarCropRequest(0, 1, -2, 0);
    EXPECT_EQ(std::tuple(video.left, video.top, video.right, video.bottom, video.fillY, video.fillU, video.fillV),
              std::tuple(-2, 0, 0, 1, 16, 128, 128));
    RasterImage bars(Yuv420Full, 2, 1);
    // The request asks for luma 16, yet the full-range destination gets 0. The format of the
    // picture decides the black, not the fill stored in the request.
    ASSERT_EQ(CropRotatePlanar(ImageOfBytes(Yuv420Full, 2, 1, {1, 2, 3, 4}), video, bars), TaskResult::Done);
    EXPECT_EQ(FirstBytes(bars, 4), (ByteBuffer{0, 0, 128, 128}));

    // The RGB crop takes the six formats from Bgra32 to Rgba32 and nothing else, and leaves a refused destination as
    // it was; Rgb24 goes through the crop of 3-byte pixels, planar pictures through their own.
    for (const PixelFormat format : {Rgb24, Yuv420, Yuv420Full, Yuy2}) {
        RasterImage untouched = ImageOfBytes(format, 2, 1, {7, 7, 7, 7});
        EXPECT_EQ(CropRotateImage(ImageOfBytes(format, 2, 1, {1, 2, 3, 4}), MakeCropRequest(0, 0, 2, 1), untouched),
                  TaskResult::Failed)
            << static_cast<int>(format);
        EXPECT_EQ(FirstBytes(untouched, 4), (ByteBuffer{7, 7, 7, 7}));
    }
    RasterImage reds = PatternImage(Rgb24, 3, 2);
    // The last argument is the size of a pixel in bytes and has to agree with the format: 3 suits
    // Rgb24, while 4 for the same format is refused below.
    ASSERT_EQ(
        CropRotatePacked(Blues(Rgb24, 2, {1, 2, 3, 4, 5, 6}), MakeCropRequest(0, 0, 3, 2, QuarterTurn::Right), reds, 3),
        TaskResult::Done);
    EXPECT_EQ(BluesOf(reds), (ByteBuffer{5, 3, 1, 6, 4, 2}));
    RasterImage wrongSize = PatternImage(Rgb24, 1, 1);
    EXPECT_EQ(CropRotatePacked(Blues(Rgb24, 1, {1}), MakeCropRequest(0, 0, 1, 1), wrongSize, 4), TaskResult::Failed);
    RasterImage planar(Yuv420, 2, 1);
    EXPECT_EQ(CropRotatePlanar(RasterImage(Bgr24, 2, 1), MakeCropRequest(0, 0, 2, 1), planar), TaskResult::Failed);

    // The narrower choice of formats leaves out Xrgb1555 alone.
    for (const auto& [format, result] : {std::pair{Xrgb1555, TaskResult::Failed}, {Argb1555, TaskResult::Done}}) {
        RasterImage copy(format, 1, 1);
        EXPECT_EQ(
            CropRotateImage(RasterImage(format, 1, 1), MakeCropRequest(0, 0, 1, 1), copy, CropFormats::WithoutXrgb1555),
            result);
    }
}

/// Checks every sample of a crop against the turned coordinates: for 90 degrees the turned (x, y) is the source's
/// (y, H - 1 - x), for 180 (W - 1 - x, H - 1 - y), for 270 (W - 1 - y, x). Outside the source, every byte is `fill`.
void ExpectTurnedCrop(const ConstPlane& from, const ConstPlane& to, int size, QuarterTurn angle, int left, int top,
                      uint8_t fill) {
    // These are the sides of the source before turning. The loops run over the destination, and
    // `left` and `top` shift its pixels into the turned picture.
    const int w = from.width;
    const int h = from.height;
    const bool quarter = angle == QuarterTurn::Right || angle == QuarterTurn::Left;
    for (int j = 0; j < to.height; ++j) {
        for (int i = 0; i < to.width; ++i) {
            const int x = i + left;
            const int y = j + top;
            const uint8_t* got = to.Row(j) + i * size;
            // The turned picture is h wide and w high after a quarter turn, so the limits trade
            // places there. This test comes before the mapping because the formulas hold only
            // inside the picture.
            if (x < 0 || y < 0 || x >= (quarter ? h : w) || y >= (quarter ? w : h)) {
                // A fatal assertion leaves this helper at the first wrong pixel, but not the test
                // that called it, which goes on to its next check.
                ASSERT_EQ(ByteBuffer(got, got + size), ByteBuffer(size, fill)) << i << ", " << j;
                continue;
            }
            // With the 19 x 14 source turned right, turned (0, 0) reads source (0, 13): the bottom
            // left corner moves to the top left.
            const auto [sx, sy] = angle == QuarterTurn::Right  ? std::pair(y, h - 1 - x)
                                  : angle == QuarterTurn::Half ? std::pair(w - 1 - x, h - 1 - y)
                                  : angle == QuarterTurn::Left ? std::pair(w - 1 - y, x)
                                                               : std::pair(x, y);
            const uint8_t* expected = from.Row(sy) + sx * size;
            ASSERT_EQ(ByteBuffer(got, got + size), ByteBuffer(expected, expected + size))
                << static_cast<int>(angle) << " at " << i << ", " << j;
        }
    }
}

// Sides long enough for the quarter turns' tiles, with samples left over at the right and the bottom.
TEST(CropRotate, LargerPicturesFollowTheTurnedCoordinates) {
    // Both sides differ, so a mix-up of width and height shows, and halved for chroma they give 10
    // x 7, where a side is odd again.
    constexpr int width = 19;
    constexpr int height = 14;
    for (const QuarterTurn angle : {QuarterTurn::None, QuarterTurn::Right, QuarterTurn::Half, QuarterTurn::Left}) {
        const bool quarter = angle == QuarterTurn::Right || angle == QuarterTurn::Left;
        const int turnedWidth = quarter ? height : width;
        const int turnedHeight = quarter ? width : height;
        // Overhanging on every side.
        const CropRotateRequest request = MakeCropRequest(-3, -2, turnedWidth + 2, turnedHeight + 5, angle);
        for (const PixelFormat format : {Bgra32, Bgr24, Rgb565}) {
            const RasterImage source = PatternImage(format, width, height);
            // From -3 to two past the width makes five extra columns, and from -2 to five past the
            // height seven extra rows. The destination has to have exactly the size of the
            // request.
            RasterImage result(format, turnedWidth + 5, turnedHeight + 7);
            ASSERT_EQ(CropRotateImage(source, request, result), TaskResult::Done);
            // as_const picks the read-only GetPlane, which yields the ConstPlane the helper takes;
            // the references to const further down serve the same end.
            ExpectTurnedCrop(source.GetPlane(), std::as_const(result).GetPlane(), BytesPerPixel(format), angle, -3, -2,
                             0);
        }
        RasterImage frame(Yuv420, width, height);
        // The planes are written directly, each with its id added to the pattern, so that samples
        // taken from the wrong plane do not match.
        for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
            const Plane plane = frame.GetPlane(id);
            for (int y = 0; y < plane.height; ++y) {
                for (int x = 0; x < plane.width; ++x)
                    plane.Row(y)[x] = static_cast<uint8_t>(x * 13 + y * 7 + static_cast<int>(id));
            }
        }
        RasterImage cropped(Yuv420, turnedWidth + 5, turnedHeight + 7);
        ASSERT_EQ(CropRotatePlanar(frame, request, cropped), TaskResult::Done);
        const RasterImage& planes = cropped;
        const RasterImage& original = frame;
        ExpectTurnedCrop(original.GetPlane(), planes.GetPlane(), 1, angle, -3, -2, 16);
        // The chroma planes from the halved corner, arithmetically: -3 and -2 become -2 and -1.
        ExpectTurnedCrop(original.GetPlane(PlaneId::U), planes.GetPlane(PlaneId::U), 1, angle, -2, -1, 128);
        ExpectTurnedCrop(original.GetPlane(PlaneId::V), planes.GetPlane(PlaneId::V), 1, angle, -2, -1, 128);
    }
}

TEST(ResizeImage, NearestSamplesPixelCentres) {
    // Halving four columns puts the new centres at 1.0 and 3.0 in the source, which fall in
    // columns 1 and 3 and give 2 and 4. The only row is used for both new rows.
    const RasterImage source = Blues(Bgr24, 4, {1, 2, 3, 4});
    EXPECT_EQ(BluesOf(ResizeImage(source, 2, 2, ResizeMethod::Nearest)), (ByteBuffer{2, 4, 2, 4}));
    // Rgb24 is not among the nearest scaler's formats: the new image stays as made.
    EXPECT_EQ(BluesOf(ResizeImage(Blues(Rgb24, 4, {1, 2, 3, 4}), 2, 2, ResizeMethod::Nearest)),
              (ByteBuffer{0, 0, 0, 0}));
    // A side of zero gives no image at all, whereas a method outside the enumeration still gives
    // one of the wanted size, left black. IsValid alone therefore does not prove that something
    // was drawn.
    EXPECT_FALSE(ResizeImage(source, 0, 2, ResizeMethod::Nearest).IsValid());
    const RasterImage undrawn = ResizeImage(source, 3, 1, static_cast<ResizeMethod>(2));
    ASSERT_TRUE(undrawn.IsValid());
    EXPECT_EQ(BluesOf(undrawn), (ByteBuffer{0, 0, 0}));
    // The copy keeps the resolution and the shape of the pixels.
    RasterImage tall = Blues(Bgr24, 2, {1, 2});
    // The two resolutions differ, so the pixels are not square, and a copy that swapped or reset
    // one of the values would be noticed.
    tall.SetResolution(3780, 7560);
    const ImageInfo info = ResizeImage(tall, 4, 4, ResizeMethod::Nearest).Info();
    EXPECT_EQ(std::tuple(info.resolutionX, info.resolutionY, info.aspectX, info.aspectY),
              std::tuple(3780, 7560, tall.Info().aspectX, tall.Info().aspectY));
    // Video pictures have no nearest-neighbour resize, and give no picture rather than undrawn pixels.
    EXPECT_FALSE(ResizeImage(RasterImage(Yuv420, 4, 4), 2, 2, ResizeMethod::Nearest).IsValid());
}

TEST(ResizeImage, WhatAMethodCannotDrawStaysAsMade) {
    const std::pair<PixelFormat, ResizeMethod> cases[] = {
        {Yuy2, ResizeMethod::Smooth}, {Indexed8, ResizeMethod::Smooth}, {Indexed8, ResizeMethod::Nearest}};
    for (const auto& [format, method] : cases) {
        RasterImage source(format, 4, 4);
        source.FillColour(colors::White);
        // Only size and format are checked, since the content of an undrawn image is no promise.
        // ResizeImage returns the image it made even when the method cannot fill it.
        const RasterImage made = ResizeImage(source, 2, 3, method);
        ASSERT_TRUE(made.IsValid()) << static_cast<int>(format);
        EXPECT_EQ(std::pair(made.Width(), made.Height()), std::pair(2, 3));
        EXPECT_EQ(made.Format(), format);
    }
}

TEST(ResizeImage, NearestMapsARegionClippedAtTheSourceEnd) {
    const RasterImage source = Blues(Bgr24, 4, {1, 2, 3, 4});
    const struct {
        // The region is x, y, width and height in source pixels. A width that runs too far is cut,
        // but a start outside the columns is refused, on the left as well as on the right.
        SourceRegion region;
        TaskResult result;
        ByteBuffer blues;
    } cases[] = {
        {{1, 0, 2, 1}, TaskResult::Done, {2, 3}},
        {{2, 0, 99, 1}, TaskResult::Done, {3, 4}},  // Clipped to the two columns left.
        {{1, 0, 0, 1}, TaskResult::Done, {2, 2}},   // No width: the column it starts in.
        {{0, 1, 4, 1}, TaskResult::Done, {0, 0}},   // Below the last row: no row is copied.
        {{4, 1, 1, 1}, TaskResult::Done, {0, 0}},   // Nor are its columns, which lie outside, looked at.
        {{4, 0, 1, 1}, TaskResult::Failed, {0, 0}},
        {{-2, 0, 1, 1}, TaskResult::Failed, {0, 0}},
    };
    for (const auto& c : cases) {
        // A new destination starts black, so the zeros in the table mean that nothing was written,
        // under Failed and under Done alike.
        RasterImage destination(Bgr24, 2, 1);
        PlainTaskContext task;
        EXPECT_EQ(ScaleRegionNearest(source, c.region, destination, task), c.result) << c.region.x << " " << c.region.y;
        EXPECT_EQ(BluesOf(destination), c.blues) << c.region.x << " " << c.region.y;
    }
}

// Side 3 shrinks and side 13 enlarges the 6 x 6 source. An interpolation that mixed in emptiness
// from beyond the border would leave the outer pixels dark or partly transparent; here the whole
// result has to be plain opaque red.
TEST(ResizeImage, SmoothKeepsTheEdgesOpaque) {
    for (const PixelFormat format : {Bgra32, Bgr24, Rgb565, Rgba32}) {
        RasterImage source(format, 6, 6);
        source.FillColour({255, 0, 0});
        for (const int side : {3, 13}) {
            EXPECT_EQ(PixelsOf(ResizeImage(source, side, side, ResizeMethod::Smooth)), Argbs(side * side, 0xFFFF0000));
        }
    }
}

TEST(ResizeImage, SmoothDrawsIntoAnyRgbFormatWhereFastKeepsToItsOwn) {
    RasterImage source(Bgr24, 6, 6);
    source.FillColour({255, 0, 0});
    // None of these formats is the source's Bgr24, so each smooth resize converts as it draws, and
    // each fast one declines.
    for (const PixelFormat format : {Bgra32, Rgb565, Argb1555, Xrgb1555, Rgba32, Rgb24}) {
        RasterImage smooth(format, 3, 3);
        ASSERT_TRUE(ResizeImageSmooth(smooth, source)) << static_cast<int>(format);
        EXPECT_EQ(PixelsOf(smooth), Argbs(9, 0xFFFF0000)) << static_cast<int>(format);
        RasterImage fast(format, 3, 3);
        EXPECT_FALSE(ResizeImageFast(fast, source)) << static_cast<int>(format);
    }
    // A destination that is only described is given its pixels; one without colours is refused.
    RasterImage described;
    // ReshapeLike sets the description without pixels, and the smooth resize allocates them
    // itself. Its 4 x 2 shape stays, hence eight pixels.
    described.ReshapeLike(ImageInfo(Rgba32, 4, 2));
    ASSERT_TRUE(ResizeImageSmooth(described, ConvertedImage(source, Rgb24)));
    EXPECT_EQ(PixelsOf(described), Argbs(8, 0xFFFF0000));
    RasterImage planar(Yuv420, 4, 4);
    EXPECT_FALSE(ResizeImageSmooth(planar, source));

    // Planar pictures go to the scaler only in their own format.
    int scaled = 0;
    SetPlanarScaler([&](RasterImage&, const RasterImage&, ScaleFilter) { return ++scaled > 0; });
    const RasterImage frame(Yuv420, 8, 8);
    RasterImage full(Yuv420Full, 4, 4);
    EXPECT_FALSE(ResizeImageSmooth(full, frame));
    EXPECT_FALSE(ResizeImageFast(full, frame));
    // Both refusals happen before the scaler is asked, because the destination has the other
    // range. The pair in equal formats then brings the count to two, one call for each function.
    EXPECT_EQ(scaled, 0);
    EXPECT_TRUE(ResizeImageSmooth(planar, frame));
    EXPECT_TRUE(ResizeImageFast(planar, frame));
    EXPECT_EQ(scaled, 2);
    // The installed function holds a reference to the local counter, so it must be removed before
    // the test returns; a later planar resize would otherwise write to a dead variable.
    SetPlanarScaler(nullptr);
}

// Over five pixels the second lies half way from 0 to 200: packed rows give 99, from a share of
// 127/256, and planar ones 100. Over seven it lies a third of the way, and packed gives 66 where
// planar gives 50, a quarter. Once the last source pixel is reached, it repeats to the end of the
// row.
TEST(FrameScaling, InterpolatesRowsExactly) {
    const struct {
        ByteBuffer source;
        ByteBuffer packed;
        ByteBuffer planar;
    } cases[] = {
        {{0, 200}, {0, 99, 200, 200, 200}, {0, 100, 200, 200, 200}},
        {{0, 200}, {0, 66, 132, 200, 200, 200, 200}, {0, 50, 150, 200, 200, 200, 200}},
        {{0, 10, 100, 200}, {0, 149}, {0, 149}},
    };
    for (const auto& c : cases) {
        const int from = static_cast<int>(c.source.size());
        const int to = static_cast<int>(c.packed.size());
        RasterImage packed(Bgr24, to, 2);
        RasterImage planar(Yuv420, to, 1);
        // The packed scaler refuses a destination one pixel high, so the single row of levels is
        // first doubled by the nearest resize and both sides have two rows. The planar scaler
        // takes one row as it is.
        ASSERT_EQ(ScaleImageSmooth(ResizeImage(Blues(Bgr24, from, c.source), from, 2, ResizeMethod::Nearest), packed),
                  TaskResult::Done);
        ASSERT_EQ(ScaleImagePlanar(ImageOfBytes(Yuv420, from, 1, c.source), planar), TaskResult::Done);
        // Both rows of the packed result are equal in origin, so only the first `to` values are
        // compared.
        EXPECT_TRUE(std::ranges::equal(std::span(BluesOf(packed).data(), to), c.packed)) << to;
        EXPECT_EQ(FirstBytes(planar, to), c.planar);
    }
    RasterImage linear(Bgra32, 3, 3);
    // Across, the new middle column lies between the two source columns: 0 and 200 give 101. Down,
    // the middle row is already the source's second row, which is why its 101s appear twice.
    ASSERT_EQ(ScaleImageSmooth32(Blues(Bgra32, 2, {0, 200, 101, 101}), linear), TaskResult::Done);
    EXPECT_EQ(BluesOf(linear), (ByteBuffer{0, 101, 200, 101, 101, 101, 101, 101, 101}));
}

// A picture of one colour must stay exactly that colour at any ratio, so a single sample fetched
// from outside the source, or weights that miss their sum, would change a value. Widths of one
// pixel are included, since the 4-byte scaler accepts them.
TEST(FrameScaling, StaysInsideAtExtremeRatios) {
    for (const int from : {1, 2, 3, 700}) {
        for (const int to : {1, 2, 5, 1300}) {
            RasterImage source(Bgra32, from, std::max(from % 9, 2));
            source.FillColour({10, 20, 30, 40});
            RasterImage scaled(Bgra32, to, std::max(to % 11, 2));
            ASSERT_EQ(ScaleImageSmooth32(source, scaled), TaskResult::Done);
            EXPECT_EQ(PixelsOf(scaled), Argbs(to * scaled.Height(), 0x280A141E));

            // The sides are exchanged between source and destination, so one direction shrinks as
            // far as the other grows.
            RasterImage planar(Yuv420Full, to, from);
            RasterImage black(Yuv420Full, from, to);
            black.Erase();
            ASSERT_EQ(ScaleImagePlanar(black, planar), TaskResult::Done);
            // The last byte of the buffer is the last V sample, and 128 is neutral chroma. Finding
            // it there shows that the scaler filled all planes to their end.
            EXPECT_EQ(planar.Bits()[planar.Info().BufferSize() - 1], 128);
        }
    }
}

TEST(FrameScaling, EqualSizesCopyAndEveryScalerRefusesWhatItCannotTake) {
    for (const PixelFormat format : {Bgra32, Bgr24, Rgb565, Argb1555, Xrgb1555, Rgba32}) {
        const RasterImage source = PatternImage(format, 5, 3);
        RasterImage same(format, 5, 3);
        ASSERT_EQ(ScaleImageSmooth(source, same), TaskResult::Done) << static_cast<int>(format);
        EXPECT_EQ(PixelsOf(same), PixelsOf(source)) << static_cast<int>(format);
        RasterImage nearest(format, 5, 3);
        PlainTaskContext task;
        // The huge width and height are cut to what the source has, so this region means the whole
        // picture, and at equal size the nearest pixel is the pixel itself.
        ASSERT_EQ(ScaleRegionNearest(source, {0, 0, 4294967295.0, 4294967295.0}, nearest, task), TaskResult::Done);
        EXPECT_EQ(PixelsOf(nearest), PixelsOf(source)) << static_cast<int>(format);
    }
    // The 4-byte scaler's 15-bit phase lands each inner pixel 1/128 short of its source: at most 1 off.
    const RasterImage pattern = PatternImage(Bgra32, 5, 3);
    RasterImage linear(Bgra32, 5, 3);
    ASSERT_EQ(ScaleImageSmooth32(pattern, linear), TaskResult::Done);
    const ByteBuffer exact = FirstBytes(pattern, pattern.Info().BufferSize());
    const ByteBuffer scaled = FirstBytes(linear, exact.size());
    for (size_t at = 0; at < exact.size(); ++at) EXPECT_NEAR(scaled[at], exact[at], 1) << at;
    // The ends of a row are taken over directly rather than interpolated, so they match exactly
    // where the inner pixels may be off by one.
    EXPECT_EQ(PixelsOf(linear)[0], PixelsOf(pattern)[0]);
    EXPECT_EQ(PixelsOf(linear)[4], PixelsOf(pattern)[4]);
    ByteBuffer planes(RasterImage(Yuv420, 6, 4).Info().BufferSize());
    // 37 has no factor in common with 256, so no value comes back within 256 bytes, and a sample
    // copied to the wrong place cannot match by chance.
    for (size_t at = 0; at < planes.size(); ++at) planes[at] = static_cast<uint8_t>(at * 37);
    RasterImage planar(Yuv420, 6, 4);
    ASSERT_EQ(ScaleImagePlanar(ImageOfBytes(Yuv420, 6, 4, planes), planar), TaskResult::Done);
    EXPECT_EQ(FirstBytes(planar, planes.size()), planes);

    struct Refused {
        const char* what;
        RasterImage source;
        RasterImage destination;
    };
    const Refused refused[] = {
        {"a source one pixel wide", RasterImage(Bgr24, 1, 3), RasterImage(Bgr24, 3, 3)},
        {"a destination one pixel high", RasterImage(Bgr24, 3, 3), RasterImage(Bgr24, 3, 1)},
        {"another format", RasterImage(Bgr24, 3, 3), RasterImage(Bgra32, 3, 3)},
        {"a planar image", RasterImage(Yuv420, 4, 4), RasterImage(Yuv420, 6, 6)},
        {"an empty destination", RasterImage(Bgr24, 3, 3), RasterImage()},
    };
    for (const Refused& c : refused) {
        // The table is const and the scaler takes a destination it may write to, so each case
        // works on a copy.
        RasterImage destination = c.destination;
        EXPECT_EQ(ScaleImageSmooth(c.source, destination), TaskResult::Failed) << c.what;
    }
    RasterImage rgb24(Rgb24, 4, 4);
    PlainTaskContext task;
    // Asked directly, the nearest scaler reports Failed for Rgb24. Through ResizeImage the same
    // refusal shows only as an image left black.
    EXPECT_EQ(ScaleRegionNearest(PatternImage(Rgb24, 4, 4), {0, 0, 4, 4}, rgb24, task), TaskResult::Failed);
    RasterImage mixed(Yuv420Full, 4, 4);
    EXPECT_EQ(ScaleImagePlanar(RasterImage(Yuv420, 4, 4), mixed), TaskResult::Failed);
    RasterImage packed(Bgra32, 4, 4);
    EXPECT_EQ(ScaleImagePlanar(RasterImage(Bgra32, 4, 4), packed), TaskResult::Failed);
}

TEST(FrameScaling, NarrowDestinationsTakeTheEndsAndSmallPixelsBlendPerField) {
    // One or two pixels wide, the 4-byte scaler takes the first (and the last) pixel of each row.
    const RasterImage rows = Blues(Bgra32, 3, {10, 20, 30, 40, 50, 60});
    // The source is three pixels wide, with rows 10, 20, 30 and 40, 50, 60. One column keeps 10
    // and 40; two columns keep the outer values, and the middle ones are dropped.
    RasterImage one(Bgra32, 1, 2);
    RasterImage two(Bgra32, 2, 2);
    ASSERT_EQ(ScaleImageSmooth32(rows, one), TaskResult::Done);
    ASSERT_EQ(ScaleImageSmooth32(rows, two), TaskResult::Done);
    EXPECT_EQ(BluesOf(one), (ByteBuffer{10, 40}));
    EXPECT_EQ(BluesOf(two), (ByteBuffer{10, 30, 40, 60}));

    // Black to white over five: each field is widened to 8 bits, moved 127/256 of the way and cut back.
    struct Packed {
        PixelFormat format;
        uint16_t black;
        uint16_t white;
        uint16_t between;
    };
    // White's 255 moved 127/256 of the way gives 126, which cuts back to 15 in five bits and 31 in
    // six. The top bit goes its own way: set for Xrgb1555 although neither end has it, still clear
    // for Argb1555 although white has it.
    const Packed cases[] = {
        {Rgb565, 0x0000, 0xFFFF, 15 << 11 | 31 << 5 | 15},
        {Xrgb1555, 0x0000, 0x7FFF, 0x8000 | 15 << 10 | 15 << 5 | 15},
        {Argb1555, 0x0000, 0xFFFF, 15 << 10 | 15 << 5 | 15},
    };
    for (const Packed& c : cases) {
        const auto low = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
        const auto high = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
        // The 16-bit pixels lie in memory with the low byte first. The row is then doubled,
        // because the scaler needs more than one.
        const ByteBuffer row = {low(c.black), high(c.black), low(c.white), high(c.white)};
        ByteBuffer both = row;
        both.insert(both.end(), row.begin(), row.end());
        RasterImage wide(c.format, 5, 2);
        ASSERT_EQ(ScaleImageSmooth(ImageOfBytes(c.format, 2, 2, both), wide), TaskResult::Done);
        const ByteBuffer bytes = FirstBytes(wide, 4);
        // Bytes 2 and 3 are the second of the five pixels, the one half way between black and
        // white.
        EXPECT_EQ(bytes[2] | bytes[3] << 8, c.between) << static_cast<int>(c.format);
    }
}

TEST(SoftenSharpen, SpreadsAndSteepensAnEdge) {
    const BlurKernel kernel(-3);
    // This has to be fatal, since both boxes are indexed right below. For this amount the kernel
    // mixes two neighbouring radii, with most of the weight on the smaller.
    ASSERT_EQ(kernel.boxes.size(), 2u);
    EXPECT_EQ(std::pair(kernel.boxes[0].radius, kernel.boxes[0].weight), std::pair(2, 64069));
    EXPECT_EQ(std::pair(kernel.boxes[1].radius, kernel.boxes[1].WeightPerPixel()), std::pair(3, 209));

    const ByteBuffer edge = {100, 100, 100, 100, 200, 200, 200, 200};
    // The same image goes in as source and destination, so this covers filtering in place. EXPECT
    // is used in the lambda because the fatal assertions need a function that returns nothing.
    const auto filtered = [&](double amount, int width) {
        PlainTaskContext task;
        RasterImage image = Blues(Bgr24, width, edge);
        EXPECT_EQ(SoftenSharpenImage(BlurKernel(amount), task, image, image), TaskResult::Done);
        return BluesOf(image);
    };
    EXPECT_EQ(filtered(0, 8), edge);
    // A negative amount softens: the last dark pixel rises from 100 towards 120. At width 1 the
    // edge runs down the column, and the first bright pixel sinks from 200 to about 180. A
    // positive amount pushes the other way, to about 80, which steepens the step.
    EXPECT_NEAR(filtered(-3, 8)[3], 120, 2);
    EXPECT_NEAR(filtered(-3, 1)[4], 180, 2);
    EXPECT_NEAR(filtered(3, 8)[3], 80, 2);
}

TEST(SoftenSharpen, FiltersOnlyBetweenEqualBgrImagesAndStopsWhenCancelled) {
    const BlurKernel kernel(-3);
    const RasterImage source = Blues(Bgr24, 4, ByteBuffer(16, 100));
    RasterImage described;
    // This image has the source's shape but no pixels yet. The filter allocates them, so the case
    // ends in Done where a wrong size or format ends in Failed.
    described.ReshapeLike(source.Info());
    const struct {
        const char* name;
        RasterImage from;
        RasterImage to;
        TaskResult result;
    } cases[] = {
        {"an Rgb24 source", Blues(Rgb24, 4, ByteBuffer(16, 100)), RasterImage(Rgb24, 4, 4), TaskResult::Failed},
        {"a larger destination", source, RasterImage(Bgr24, 5, 4), TaskResult::Failed},
        {"a 32-bit destination", source, RasterImage(Bgra32, 4, 4), TaskResult::Failed},
        {"a destination without pixels", source, described, TaskResult::Done},
    };
    for (const auto& test : cases) {
        PlainTaskContext task;
        RasterImage to = test.to;
        EXPECT_EQ(SoftenSharpenImage(kernel, task, to, test.from), test.result) << test.name;
        if (test.result == TaskResult::Done) {
            EXPECT_TRUE(to.IsValid()) << test.name;
        }
    }
    RecordingTask cancelled;
    cancelled.cancelled = true;
    RasterImage to(Bgr24, 4, 4);
    // Both images would be accepted here, so Cancelled can only come from the task. A caller can
    // tell it from the refusals above.
    EXPECT_EQ(SoftenSharpenImage(kernel, cancelled, to, source), TaskResult::Cancelled);
}

TEST(GdiImage, BlendsOntoADeviceContext) {
    RasterImage paper;
    ASSERT_TRUE(paper.CreateAligned({Bgr24, 3, 2}));
    paper.FillColour(colors::White);
    DcBitmap surface(paper);
    // Red at alpha 128 over white gives 0xFFFF7F7F. Drawn at (1, 1) on paper three pixels wide, it
    // is the fifth value in the list below.
    EXPECT_TRUE(DrawImageBlended(surface.Dc(), ImageOfBytes(Bgra32, 2, 1, {0, 0, 255, 128}), 1, 1));
    EXPECT_TRUE(DrawImageToDC(surface.Dc(), ImageOfBytes(Rgb565, 1, 1, {0x1F, 0}), 0, 0));
    EXPECT_FALSE(DrawImageBlended(surface.Dc(), {}, 0, 0));
    // Xrgb1555 has no layout GDI is given and no alpha to blend by: it leaves the paper as it was.
    const RasterImage red555 = ImageOfBytes(Xrgb1555, 1, 1, {0x00, 0xFC});
    EXPECT_FALSE(DrawImageToDC(surface.Dc(), red555, 2, 0));
    // The blended call answers true for a format it cannot draw, and only an image without pixels
    // makes it false. The plain call is stricter and reports the same picture as not drawn.
    EXPECT_TRUE(DrawImageBlended(surface.Dc(), red555, 1, 0));
    EXPECT_TRUE(DrawImageBlended(surface.Dc(), PatternImage(Yuv420, 2, 2), 1, 0));
    EXPECT_EQ(MakeBitmapV4Header(red555.Info()).bV4BitCount, 0);
    // GDI draws into the surface's own bitmap, so the result has to be read back before `paper`
    // shows it.
    ASSERT_TRUE(surface.ReadImageBack());
    EXPECT_EQ(PixelsOf(paper), (Argbs{0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF7F7F, 0xFFFFFFFF}));
}

TEST(GdiImage, DrawsRowsOfAnyLengthAndWithoutRoomToBlend) {
    // Gives each drawing call fresh white paper and returns the pixels afterwards, so that two
    // ways of drawing can be compared as lists. Its checks are not fatal because the lambda
    // returns a value.
    const auto drawn = [](const auto& draw) {
        RasterImage paper;
        EXPECT_TRUE(paper.CreateAligned({Bgr24, 3, 2}));
        paper.FillColour(colors::White);
        DcBitmap surface(paper);
        EXPECT_TRUE(draw(surface.Dc()));
        EXPECT_TRUE(surface.ReadImageBack());
        return PixelsOf(paper);
    };
    // Rows padded past the length GDI assumes are drawn one by one, to the same pixels.
    const RasterImage packed = PatternImage(Bgr24, 2, 2);
    RasterImage padded;
    ASSERT_TRUE(padded.CreateAligned(packed.Info()));
    // If both images had the same stride, the comparison at the end would draw the same rows twice
    // and say nothing about padding.
    ASSERT_GT(padded.Stride(), packed.Stride());
    ASSERT_TRUE(padded.CopyPixels(packed));
    const Argbs fromPacked = drawn([&](HDC dc) { return DrawImageToDC(dc, packed, 1, 0); });
    // Drawn one column to the right on paper three pixels wide, source (0, 0) lands at index 1 and
    // source (1, 1) at 3 + 2 = 5.
    EXPECT_EQ(fromPacked[1], packed.Pixel(0, 0).Argb());
    EXPECT_EQ(fromPacked[5], packed.Pixel(1, 1).Argb());
    EXPECT_EQ(drawn([&](HDC dc) { return DrawImageToDC(dc, padded, 1, 0); }), fromPacked);

    // A copy of the area below of more than a million bytes and half the memory left: drawn without blending.
    RasterImage large(Bgra32, 600, 600);
    large.FillColour({255, 0, 0, 128});
    EXPECT_EQ(drawn([&](HDC dc) { return DrawImageBlended(dc, large, 0, 0); })[0], 0xFFFF7F7Fu);
    // The copy takes 600 * 3 * 600 = 1,080,000 bytes. That is over a million and over half of the
    // 2,000,000 now available, so the red is drawn at full strength. The limit holds until the
    // test ends, which is why the picture is created before it.
    const ScopedAvailableMemory memory({2'000'000});
    EXPECT_EQ(drawn([&](HDC dc) { return DrawImageBlended(dc, large, 0, 0); })[0], 0xFFFF0000u);

    // The million counts the bytes of the copy, three to a pixel in rows padded to four, not those of the picture:
    // 666 x 500 makes a copy of exactly a million bytes, one row more is over.
    const struct {
        int height;
        size_t memory;
        uint32_t corner;
    } bounds[] = {{500, 2'000'200, 0xFFFF7F7F}, {501, 2'000'200, 0xFFFF0000}, {501, 2'004'200, 0xFFFF7F7F}};
    // A row of 666 pixels is 1998 bytes, padded to 2000. At 501 rows the copy needs 1,002,000
    // bytes: half of 2,000,200 is 1,000,100, too little, and half of 2,004,200 is 1,002,100, just
    // enough to blend again.
    for (const auto& bound : bounds) {
        RasterImage picture;
        {
            // The picture itself is larger than the copy, so it is created under a limit that
            // cannot refuse it. The inner scope ends that limit before the tight one for drawing
            // begins.
            const ScopedAvailableMemory roomy({SIZE_MAX});
            ASSERT_TRUE(picture.Create({Bgra32, 666, bound.height}));
        }
        picture.FillColour({255, 0, 0, 128});
        const ScopedAvailableMemory available({bound.memory});
        EXPECT_EQ(drawn([&](HDC dc) { return DrawImageBlended(dc, picture, 0, 0); })[0], bound.corner)
            << bound.height << " rows, " << bound.memory << " bytes free";
    }
}

TEST(GdiImage, WrapsForGdiPlusWithTheImageResolution) {
    const auto dotsPerInch = [](PixelFormat format, int aspectX, int aspectY) {
        RasterImage image(format, 2, 2);
        image.SetResolution(3780, 3780);
        image.SetAspectRatio(aspectX, aspectY);
        // Declared after the image, the bitmap is released before it. Without a bitmap both values
        // stay zero, which is how the refused formats are recognised below.
        const GdiPlusBitmap bitmap = WrapAsGdiPlusBitmap(image);
        float x = 0, y = 0;
        if (bitmap) {
            flat::GdipGetImageHorizontalResolution(bitmap.get(), &x);
            flat::GdipGetImageVerticalResolution(bitmap.get(), &y);
        }
        return std::pair(x, y);
    };
    const auto [x, y] = dotsPerInch(Bgr24, 1, 1);
    // The image holds pixels per metre and GDI+ wants dots per inch: 3780 * 0.0254 = 96.012.
    // Pixels twice as wide as high halve the horizontal value to 48.006.
    EXPECT_NEAR(x, 96.012, 1e-3);
    EXPECT_NEAR(y, 96.012, 1e-3);
    EXPECT_NEAR(dotsPerInch(Bgra32, 2, 1).first, 48.006, 1e-3) << "pixels twice as wide as high";
    EXPECT_EQ(dotsPerInch(Yuv420, 1, 1), std::pair(0.0f, 0.0f)) << "no bitmap";
    EXPECT_EQ(dotsPerInch(Indexed8, 1, 1), std::pair(0.0f, 0.0f)) << "no bitmap";
    EXPECT_EQ(dotsPerInch(Xrgb1555, 1, 1), std::pair(0.0f, 0.0f)) << "converted by the encoders";

    // The outcome tells a cancelled task from a failure, and only what is done keeps its bitmap.
    const struct {
        // The table fixes the order of the checks. A format that cannot be wrapped fails even when
        // the task is cancelled, and a cancelled task wins over a target format that would have
        // failed.
        PixelFormat format;
        bool cancelled;
        int targetFormat;
        TaskResult result;
    } cases[] = {
        {Bgr24, false, 0, TaskResult::Done},
        {Bgr24, true, 0, TaskResult::Cancelled},
        {Bgr24, false, PixelFormat32bppARGB, TaskResult::Failed},  // Nothing is converted here.
        {Bgr24, true, PixelFormat32bppARGB, TaskResult::Cancelled},
        {Yuv420, true, 0, TaskResult::Failed},
    };
    for (const auto& test : cases) {
        RecordingTask task;
        task.cancelled = test.cancelled;
        const RasterImage image(test.format, 2, 2);
        const WrappedBitmap wrapped = WrapAsGdiPlusBitmap(image, task, test.targetFormat);
        EXPECT_EQ(wrapped.result, test.result) << static_cast<int>(test.format) << " " << test.targetFormat;
        // Holds in both directions: a Done without a bitmap is as wrong as a bitmap left behind by
        // a failure.
        EXPECT_EQ(wrapped.bitmap != nullptr, test.result == TaskResult::Done);
    }
}

TEST(GdiImage, DescribesEveryRgbFormatForGdi) {
    // A 16-bit BI_RGB picture means five bits per colour to GDI, so Xrgb1555 needs no masks while
    // Rgb565 must spell out its fields. In imageSize, three 24-bit pixels take 9 bytes padded to
    // 12, and three 16-bit ones 6 padded to 8, each times two rows.
    const struct {
        PixelFormat format;
        WORD bits;
        DWORD compression;
        std::array<DWORD, 3> masks;
        DWORD imageSize;  // Of 3 x 2 pixels, each row padded to 4 bytes.
    } cases[] = {
        {Bgra32, 32, BI_RGB, {}, 24},
        {Bgr24, 24, BI_RGB, {}, 24},
        {Rgb565, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 16},
        {Argb1555, 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, 16},
        {Xrgb1555, 16, BI_RGB, {}, 16},
        {Rgba32, 32, BI_RGB, {}, 24},
        {Rgb24, 24, BI_RGB, {}, 24},
    };
    for (const auto& c : cases) {
        ImageInfo info(c.format, 3, 2);
        info.stride = 64;  // The description is of the packed rows that GDI reads, whatever the image's own stride.
        const std::optional<BitmapInfo> described = MakeBitmapInfo(info);
        // Fatal, because the header is read through the optional straight afterwards.
        ASSERT_TRUE(described) << static_cast<int>(c.format);
        const BITMAPINFOHEADER& header = described->header;
        EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header.biWidth, 3);
        EXPECT_EQ(header.biHeight, -2);  // Rows from the top.
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bits) << static_cast<int>(c.format);
        EXPECT_EQ(header.biCompression, c.compression) << static_cast<int>(c.format);
        EXPECT_EQ(header.biSizeImage, c.imageSize) << static_cast<int>(c.format);
        // The masks are a plain array, which cannot be compared by value, so they are copied into
        // a std::array first.
        EXPECT_EQ(std::to_array(described->masks), c.masks) << static_cast<int>(c.format);
    }
    // Neither video, indexed nor absent formats have a description. The empty optional lets a
    // caller stop before it hands anything to GDI.
    for (const PixelFormat format : {Yuy2, Yuv420, Yuv420Full, Nv12, Indexed8, None}) {
        EXPECT_FALSE(MakeBitmapInfo(ImageInfo(format, 4, 2))) << static_cast<int>(format);
    }
}

}  // namespace
}  // namespace vesk
