/*
 * Checks the raster image code from the memory layout up: first the descriptor's row lengths and
 * sizes, then how an image gets, keeps, moves and fills its pixels, then the pixel walker, the
 * conversions between formats, area copies and HSL colours. The tests mostly build a tiny image
 * from a pattern or from literal bytes, run one operation and compare exact bytes or pixels, so
 * most expected values can be worked out by hand. Many depend on new pixel buffers starting as
 * zero bytes, and on a merely described image being given magenta pixels once something needs
 * them. Cancellation is checked with small task objects whose answer, or whose count of questions,
 * steers the operation. Global state such as the clock, the available memory and the diagnostics
 * service is replaced by scoped objects that last no longer than the test.
 */
#include <algorithm>
#include <climits>

#include "test_images.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/main/heap_use.h"
#include "vesk/core/date_time.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"
#include "vesk/image/hsl_colour.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/pixel_iterator.h"
#include "vesk/image/pixels/yuv_conversion.h"

namespace vesk {
namespace {

using enum PixelFormat;

TEST(ImageInfo, LaysOutRowsAndPlanes) {
    // Five pixels of three bytes need 15 bytes and nine 4-bit pixels need 5; rows are rounded up
    // to a multiple of four, which gives 16 and 8.
    EXPECT_EQ(ImageInfo(Bgr24, 5, 1).stride, 16);
    EXPECT_EQ(ImageInfo(Indexed4, 9, 1).stride, 8);
    // The odd size rounds the chroma planes up to 3 x 2, so the samples take 15 + 6 + 6 = 27
    // bytes. In the aligned layout each of the 3 + 2 + 2 rows takes 16 bytes instead.
    EXPECT_EQ(ImageInfo(Yuv420, 5, 3).BufferSize(), 27u);
    EXPECT_EQ(ImageInfo(Yuv420, 5, 3).AlignedBufferSize(), 16u * (3 + 2 + 2));
}

TEST(ImageInfo, ACodeThatNamesNoFormatCountsSixteenBitsButGetsNoRowsAndIsNeverComplete) {
    // Nv12 is a named format and yet counts 0 bits, unlike the stray codes below. This is why the
    // tests that use Nv12 set its strides themselves.
    EXPECT_EQ(PixelFormatBitsPerPixel(Nv12), 0);
    for (const PixelFormat stray : {None, static_cast<PixelFormat>(13), static_cast<PixelFormat>(-7)}) {
        const auto code = static_cast<int>(stray);
        EXPECT_EQ(PixelFormatBitsPerPixel(stray), 16) << code;
        ImageInfo info(stray, 4, 2);
        EXPECT_EQ(info.stride, 0) << code;
        EXPECT_EQ(info.PackedBufferSize(), 0u) << code;
        // Even a plausible row length set by hand must not make the descriptor complete, otherwise
        // an image of an unknown format could get a buffer.
        info.stride = 8;
        EXPECT_FALSE(info.IsComplete()) << code;
        EXPECT_EQ(info.BufferSize(), 0u) << code;
        RasterImage image(info);
        EXPECT_FALSE(image.IsValid()) << code;
    }
}

TEST(ImageInfo, KeepsProportions) {
    ImageInfo info(Bgr24, 720, 576);
    // 32:30 is stored reduced, as 16:15. The following call with a zero term must leave that ratio
    // in place, which is why 16 is still expected.
    info.SetAspectRatio(32, 30);
    info.SetAspectRatio(0, 6);
    EXPECT_EQ(info.aspectX, 16);
    // The width takes up the ratio: 720 * 16 / 15 = 768, while the height stays at 576.
    info.SquarePixels();
    EXPECT_EQ(info.Size(), (PixelSize{768, 576}));
    // A ratio with a zero term changes no side but becomes 1:1; equal terms, copied from elsewhere, stay as they are.
    for (const auto& [x, y, after] : {std::tuple{0, 3, 1}, {0, 0, 0}}) {
        ImageInfo copied(Bgr24, 4, 2);
        copied.aspectX = x;
        copied.aspectY = y;
        copied.SquarePixels();
        EXPECT_EQ(copied.Size(), (PixelSize{4, 2})) << x;
        EXPECT_EQ(std::pair(copied.aspectX, copied.aspectY), std::pair(after, after)) << x;
    }
    // The 4:3 shape is limited by the width in the first box, 100 * 3 / 4 = 75, and by the height
    // in the second, 10 * 4 / 3 = 13.3, cut to 13.
    EXPECT_EQ(FitSize({4, 3}, {100, 100}), (PixelSize{100, 75}));
    EXPECT_EQ(FitSize({4, 3}, {100, 10}), (PixelSize{13, 10}));
}

// Multiplied out in 32 bits, several of these sizes would look small: 0x40000001 pixels of four
// bytes wrap to 4 bytes, and 65536 x 65536 pixels wrap to 0. A negative height and a zero width
// are refused too. 2000 x 2000 needs 16,000,000 bytes and is refused although that is below the
// 20,000,000 set here, so staying under the figure is not enough.
TEST(RasterImage, RefusesSizesThatWrapOrDoNotFit) {
    const ScopedAvailableMemory memory({20'000'000});
    for (const PixelSize size :
         {PixelSize{0x08000001, 1}, {0x40000001, 1}, {65536, 65536}, {1, INT_MIN}, {0, 5}, {2000, 2000}}) {
        // Each round starts from an image that has pixels, so the null pointer below shows that a
        // refused Create also gives up the old buffer.
        RasterImage image(Bgra32, 4, 4);
        EXPECT_FALSE(image.Create({Bgra32, size.width, size.height})) << size.width;
        EXPECT_EQ(image.Bits(), nullptr);
    }
}

TEST(RasterImage, KeepsABufferThatFits) {
    // The new main plane must need between half and all of the present one.
    RasterImage image(Bgra32, 100, 100);
    image.FillColour(colors::White);
    // 24,000 bytes are needed where 40,000 are present, which is more than half, so the buffer
    // stays. The white pixel serves as the mark: a new buffer would read as transparent.
    ASSERT_TRUE(image.Create({Bgra32, 100, 60}));
    EXPECT_EQ(image.Pixel(0, 0), colors::White);
    ASSERT_TRUE(image.Create({Bgra32, 100, 35}));  // 14,000 bytes of the present 24,000
    EXPECT_EQ(image.Pixel(0, 0), colors::White);
    // 16,000 bytes are more than the 14,000 of the present main plane, so a new buffer is made,
    // even though the image began with 40,000 bytes. What counts is the present descriptor, not
    // the largest size the image ever had.
    ASSERT_TRUE(image.Create({Bgra32, 100, 40}));
    EXPECT_EQ(image.Pixel(0, 0), colors::Transparent);
    RasterImage large(Bgra32, 100, 100);
    large.FillColour(colors::White);
    // This is the other limit: 16,000 bytes are less than half of 40,000, so the large buffer is
    // given up and the white is gone.
    ASSERT_TRUE(large.Create({Bgra32, 100, 40}));
    EXPECT_EQ(large.Pixel(0, 0), colors::Transparent);

    // Freeing the buffer keeps the descriptor, so Lock can make pixels of the same 100 x 40 size
    // again. They come out magenta up to the last one, at (99, 39).
    image.FreeBuffer();
    ASSERT_TRUE(image.Lock());
    EXPECT_EQ(image.Pixel(99, 39).Argb(), 0xFFFF00FF);
}

TEST(RasterImage, CopiesBetweenStrides) {
    // Three Bgr24 pixels take 9 bytes, so the source rows are 12 bytes long and the aligned ones
    // 16. One block copy of the whole buffer would shift the rows; Assign has to go row by row.
    // The copy made in the last check must read the same as well.
    const RasterImage source = PatternImage(Bgr24, 3, 3);
    RasterImage aligned;
    ASSERT_TRUE(aligned.CreateAligned(source.Info()) && aligned.Assign(source));
    EXPECT_EQ(aligned.Stride(), 16);
    EXPECT_EQ(PixelsOf(RasterImage(aligned)), PixelsOf(source));
}

TEST(RasterImage, FillsYuvAndCanBeCancelled) {
    RasterImage planar(Yuv420, 2, 2);
    planar.FillColour({255, 0, 0});
    // Opaque red is 81, 90, 240 in limited range. A 2 x 2 image holds four luma samples, then one
    // U and one V.
    EXPECT_EQ(FirstBytes(planar, 6), (ByteBuffer{81, 81, 81, 81, 90, 240}));

    // Rows are asked about from row 500 on; planar images after their luma and their U plane, Nv12 never.
    RecordingTask task;
    task.cancelled = true;
    ImageInfo nv12(Nv12, 2, 600);
    // Both strides have to be given by hand, because Nv12 counts 0 bits per pixel and no row
    // length follows from that.
    nv12.stride = nv12.strideU = 2;
    // The task is cancelled from the start, so a result of Done means that the fill did not ask at
    // all. Ten rows end long before row 500, whereas 600 rows pass it.
    for (const auto& [info, result] : {std::pair{ImageInfo(Bgr24, 1, 10), TaskResult::Done},
                                       {ImageInfo(Bgr24, 1, 600), TaskResult::Cancelled},
                                       {ImageInfo(Yuy2, 2, 600), TaskResult::Cancelled},
                                       {ImageInfo(Yuv420, 2, 2), TaskResult::Cancelled},
                                       {nv12, TaskResult::Done}}) {
        RasterImage image(info);
        ASSERT_TRUE(image.IsValid()) << static_cast<int>(info.format);
        EXPECT_EQ(image.Fill(task, colors::White), result) << static_cast<int>(info.format);
    }
    // The question falls before the 500th RGB row is filled and after the 500th Yuy2 row.
    for (const auto& [format, lastRowFilled] : {std::pair{Bgr24, false}, {Yuy2, true}}) {
        // With exactly 500 rows the single question falls at the last row. An unfilled row still
        // holds the zero bytes of a new buffer, so any other value in row 499 shows that it was
        // written before the fill stopped.
        RasterImage image(format, 2, 500);
        EXPECT_EQ(image.Fill(task, colors::White), TaskResult::Cancelled);
        EXPECT_EQ(image.Row(499)[0] != 0, lastRowFilled) << static_cast<int>(format);
        EXPECT_NE(image.Row(498)[0], 0);
    }
    // A format without a pixel writer copies its first row, as it was, into the others.
    RasterImage nibbles(Indexed4, 8, 3);
    nibbles.Row(0)[0] = 0x5A;
    nibbles.FillColour(colors::White);
    EXPECT_EQ(nibbles.Row(2)[0], 0x5A);
    RasterImage yuv(Yuv420, 2, 2);
    task.cancelled = false;
    int questions = 0;
    // Agrees to go on at the first question and cancels at the second. The count lives outside the
    // object, in the variable the reference is bound to.
    struct CountingTask : PlainTaskContext {
        int& asked;
        explicit CountingTask(int& count) : asked(count) {}
        bool IsCancelled() override { return ++asked > 1; }
    } counting(questions);
    EXPECT_EQ(yuv.Fill(counting, colors::White), TaskResult::Cancelled);
    EXPECT_EQ(questions, 2);
    // The luma and the U plane are filled; V is not reached.
    EXPECT_EQ(FirstBytes(yuv, 6), (ByteBuffer{235, 235, 235, 235, 128, 0}));
}

// Three ways of writing a pixel must agree on the top bit of an Xrgb1555 word. The colour 0, 128,
// 255 gives green 128 >> 3 = 16 and blue 31, so the word is 16 * 32 + 31 = 0x021F. With opaque
// alpha the top bit is added, 0x821F, stored low byte first as 1F 82. The starting words have the
// opposite top bit, so a bit that is merely left alone would show.
TEST(RasterImage, WritesTheSpareBitOfXrgb1555FromAlphaPixelByPixel) {
    // Opaque orange-blue 0x021F and transparent black, over words whose top bit is set and clear.
    const struct {
        const char* through;
        std::function<void(RasterImage&, Color)> write;
    } ways[] = {
        {"walk",
         [](RasterImage& image, Color colour) {
             PixelIterator writer;
             writer.InitWriter(image);
             writer.Write(colour);
         }},
        {"pixel", [](RasterImage& image, Color colour) { image.SetPixel(0, 0, colour); }},
        {"fill", [](RasterImage& image, Color colour) { image.FillColour(colour); }},
    };
    for (const auto& way : ways) {
        for (const auto& [before, colour, after] :
             {std::tuple{ByteBuffer{0x00, 0x00}, Color{0, 128, 255}, ByteBuffer{0x1F, 0x82}},
              {ByteBuffer{0xFF, 0xFF}, Color{0, 128, 255, 0}, ByteBuffer{0x1F, 0x02}},
              {ByteBuffer{0xFF, 0xFF}, colors::Transparent, ByteBuffer{0x00, 0x00}}}) {
            RasterImage image = ImageOfBytes(Xrgb1555, 1, 1, before);
            way.write(image, colour);
            EXPECT_EQ(FirstBytes(image, 2), after) << way.through << " " << colour.Argb();
        }
    }
    // Black without alpha in the format is all zero bytes, even when opaque.
    RasterImage black = ImageOfBytes(Xrgb1555, 1, 1, {0xFF, 0xFF});
    // The opaque black fill differs from writing an opaque black pixel: it clears the spare bit,
    // where the writers above would set it.
    black.FillOpaqueBlack();
    EXPECT_EQ(FirstBytes(black, 2), (ByteBuffer{0, 0}));
}

/// Counts the reports that memory ran out.
class AllocationFailures final : public Diagnostics {
public:
    // The other reports are dropped, so the count reflects only allocation failures.
    void IncrementUsageCounter(std::wstring_view /*name*/) override {}
    void RecordFailure(std::wstring_view /*what*/, std::wstring_view /*reason*/) override {}
    void RecordCallStack(std::wstring_view /*identifier*/) override {}
    void ReportAllocationFailure() override { ++count; }

    int count = 0;
};

// Starts with a valid 4 x 4 image, so that an old descriptor surviving the failed Create would be
// noticed. The failure must be reported exactly once.
TEST(RasterImage, WithoutRoomForTheObjectThatHoldsItsPixelsIsLeftEmptyAndSaysSo) {
    AllocationFailures failures;
    const ScopedService<Diagnostics> installed(failures);
    RasterImage image(Bgra32, 4, 4);
    bool created = true;
    {
        // The refusal covers the Create call alone. The result is kept in a variable outside the
        // block, so that the checks and their messages run with the heap working again.
        const ScopedHeapRefusal refusal;
        created = image.Create({Bgra32, 100, 20});
    }
    EXPECT_FALSE(created);
    EXPECT_EQ(image.Format(), None);
    EXPECT_EQ(failures.count, 1);
}

TEST(RasterImage, MovesAndSwapsDescriptorAndPixels) {
    RasterImage source = PatternImage(Bgr24, 2, 2);
    source.SetAspectRatio(4, 3);
    const Argbs pixels = PixelsOf(source);
    RasterImage destination(Bgra32, 9, 9);
    // The destination's own 9 x 9 pixels are replaced. The source loses its pixels and its format,
    // but keeps the rest of its descriptor, such as the aspect ratio.
    source.MoveTo(destination);
    EXPECT_EQ(PixelsOf(destination), pixels);
    EXPECT_EQ(destination.Info().aspectX, 4);
    EXPECT_EQ(source.Format(), None);
    EXPECT_EQ(source.Bits(), nullptr);
    EXPECT_EQ(source.Info().aspectX, 4);

    // An empty image hands nothing over and takes nothing away.
    source.MoveTo(destination);
    EXPECT_EQ(PixelsOf(destination), pixels);
    RasterImage described;
    // This image has a descriptor but no pixels. Moving it resets its own format, yet the
    // destination must not lose its pixels to a mere description.
    described.ReshapeLike({Bgr24, 3, 3});
    described.MoveTo(destination);
    EXPECT_EQ(described.Format(), None);
    EXPECT_EQ(PixelsOf(destination), pixels);

    // The source is empty by now, so the swap hands it the pixels and leaves the destination
    // invalid.
    destination.Swap(source);
    EXPECT_EQ(PixelsOf(source), pixels);
    EXPECT_FALSE(destination.IsValid());
}

TEST(PixelIterator, WalksInEveryOrder) {
    // Pixel (x, y) of a 3 x 2 image is number 3y + x.
    const RasterImage image = PatternImage(Bgr24, 3, 2);
    // The visits list pixel numbers in the order they are read. TurnLeft, for example, starts at
    // the upper right with 2, goes down to 5 and then takes the columns further left; TurnRight
    // starts at the lower left with 3 and goes up each column.
    const struct {
        PixelOrder order;
        std::vector<int> visits;
    } cases[] = {
        {PixelOrder::TopDown, {0, 1, 2, 3, 4, 5}},    {PixelOrder::TurnLeft, {2, 5, 1, 4, 0, 3}},
        {PixelOrder::HalfTurn, {5, 4, 3, 2, 1, 0}},   {PixelOrder::TurnRight, {3, 0, 4, 1, 5, 2}},
        {PixelOrder::Transpose, {0, 3, 1, 4, 2, 5}},  {PixelOrder::BottomUp, {3, 4, 5, 0, 1, 2}},
        {PixelOrder::Transverse, {5, 2, 4, 1, 3, 0}}, {PixelOrder::Mirror, {2, 1, 0, 5, 4, 3}},
    };
    for (const auto& c : cases) {
        PixelIterator walk;
        walk.Init(image, c.order);
        Argbs expected;
        for (const int k : c.visits) expected.push_back(image.Pixel(k % 3, k / 3).Argb());
        // The buffer has room for eight colours though the image has six pixels. ReadPixels has to
        // stop at the end and return 6, and the vector is cut to that number; a wrong count would
        // make the lists differ in length.
        std::vector<Color> read(8);
        read.resize(walk.ReadPixels(read));
        Argbs visited;
        for (const Color colour : read) visited.push_back(colour.Argb());
        EXPECT_EQ(visited, expected) << static_cast<int>(c.order);
        EXPECT_TRUE(walk.AtEnd());
    }

    PixelIterator walk;
    // The area covers columns 1 and 2 of both rows. Walked from the bottom up, it begins at its
    // lower left pixel, (1, 1).
    walk.InitRect(image, 1, 0, 2, 2, PixelOrder::BottomUp);
    EXPECT_EQ(walk.Count(), 4);
    EXPECT_EQ(walk.Read(), image.Pixel(1, 1));
    // An area that reaches outside is not clipped but gives an empty walk. The first one ends at
    // column 2 + 2 = 4 of 3, and the last at row 1 + 2 = 3 of 2. A zero width and a negative start
    // are empty too.
    for (const auto [x, y, w, h] : {std::array{2, 0, 2, 1}, {0, 0, 0, 1}, {-1, 0, 1, 1}, {0, 1, 1, 2}}) {
        walk.InitRect(image, x, y, w, h);
        EXPECT_EQ(walk.Count(), 0) << x << "," << y << " " << w << "x" << h;
    }
}

TEST(PixelIterator, ReadsAndWritesEveryFormat) {
    // Sixteen-bit words are stored low byte first: E0 07 is 0x07E0, pure green. The same word
    // 0x001F reads as transparent blue in Argb1555 and as opaque blue in Xrgb1555, whose spare bit
    // does not count as alpha. An Indexed8 pixel returns its index in the blue channel. Planar
    // images cannot be walked pixel by pixel, so the black Yuv420 sample reads as magenta.
    const struct {
        PixelFormat format;
        ByteBuffer bytes;
        uint32_t argb;
    } reads[] = {
        {Rgb565, {0xFF, 0xFF}, 0xFFFFFFFF},   {Rgb565, {0, 0}, 0xFF000000},
        {Rgb565, {0xE0, 0x07}, 0xFF00FF00},   {Argb1555, {0x1F, 0x00}, 0x000000FF},
        {Xrgb1555, {0x1F, 0x00}, 0xFF0000FF}, {Rgba32, {1, 2, 3, 4}, 0x04010203},
        {Rgb24, {1, 2, 3}, 0xFF010203},       {Indexed8, {7}, 0xFF000007},
        {Yuv420, {16, 128, 128}, 0xFFFF00FF},
    };
    for (const auto& c : reads) {
        const RasterImage image = ImageOfBytes(c.format, 1, 1, c.bytes);
        PixelIterator walk;
        walk.Init(image);
        EXPECT_EQ(walk.Read().Argb(), c.argb) << static_cast<int>(c.format);
    }

    RasterImage words(Argb1555, 2, 1);
    PixelIterator writer;
    writer.InitWriter(words);
    writer.Write({0, 128, 255});
    // Write does not move on by itself; without Advance the second colour would overwrite the
    // first.
    writer.Advance();
    writer.Write(colors::Transparent);
    EXPECT_EQ(FirstBytes(words, 4), (ByteBuffer{0x1F, 0x82, 0, 0}));

    // Reading the bits or a plane of a described image gives it magenta pixels.
    RasterImage bits;
    bits.ReshapeLike({Bgr24, 2, 1});
    ASSERT_NE(bits.Bits(), nullptr);
    EXPECT_EQ(FirstBytes(bits, 6), (ByteBuffer{255, 0, 255, 255, 0, 255}));
    RasterImage planes;
    planes.ReshapeLike({Yuv420, 2, 2});
    const Plane v = planes.GetPlane(PlaneId::V);
    ASSERT_NE(v.data, nullptr);
    EXPECT_TRUE(planes.IsValid());
    // Magenta in limited range is 106, 202, 222. Asking for the V plane alone must fill all three
    // planes.
    EXPECT_EQ(FirstBytes(planes, 6), (ByteBuffer{106, 106, 106, 106, 202, 222}));

    // A described image is given magenta pixels to walk over; a plain reader writes nothing.
    RasterImage described;
    described.ReshapeLike({Bgr24, 2, 1});
    PixelIterator reader;
    // Init, unlike InitWriter, makes a walker that only reads, so the Write that follows has no
    // effect on the pixels.
    reader.Init(described);
    reader.Write(colors::White);
    EXPECT_EQ(FirstBytes(described, 6), (ByteBuffer{255, 0, 255, 255, 0, 255}));
}

// The bytes pin down how each conversion rounds. Five-bit channels are widened by repeating their
// upper bits: blue 7 becomes 7 * 8 + 7 / 4 = 57, where scaling by 255 / 31 would round to 58.
// Narrowing cuts off the low bits: 12 34 56 gives blue 2, green 13 and red 10, the word 0x51A2. In
// Argb1555 an alpha of 0x80 sets the top bit and 0x78 does not.
TEST(ConvertImage, GivesTheExactBytes) {
    const struct {
        PixelFormat from;
        PixelFormat to;
        PixelSize size;
        ByteBuffer source;
        ByteBuffer expected;
    } cases[] = {
        {Rgb565, Bgra32, {3, 1}, {0xE0, 0x07, 0x00, 0x80, 7, 0}, {0, 255, 0, 255, 0, 0, 132, 255, 57, 0, 0, 255}},
        {Argb1555, Bgra32, {2, 1}, {0x00, 0x80, 0xFF, 0x7F}, {0, 0, 0, 255, 255, 255, 255, 0}},
        {Bgra32, Rgb565, {1, 1}, {0x12, 0x34, 0x56, 0x78}, {0xA2, 0x51}},
        {Bgra32, Argb1555, {2, 1}, {0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x80}, {0xC2, 0x28, 0xC2, 0xA8}},
        {Xrgb1555, Rgb565, {1, 1}, {0x00, 0x02}, {0x20, 0x04}},
        {Argb1555, Xrgb1555, {2, 1}, {0x21, 0x84, 0x21, 0x04}, {0x21, 0x84, 0x21, 0x04}},
        {Xrgb1555, Argb1555, {1, 1}, {0x21, 0x04}, {0x21, 0x84}},
        {Rgb565, Argb1555, {1, 1}, {0xE0, 0x07}, {0xE0, 0x83}},
        {Rgb24, Bgr24, {1, 1}, {1, 2, 3}, {3, 2, 1, 0}},
        {Yuy2, Bgr24, {3, 1}, {16, 128, 235, 128, 16, 128, 235, 128}, {0, 0, 0, 255, 255, 255, 255, 255, 255}},
        {Yuv420, Bgra32, {1, 1}, {235, 128, 128}, {253, 253, 253, 255}},
        {Yuv420, Bgr24, {1, 1}, {81, 90, 240}, {0, 0, 254}},
        {Yuv420Full, Bgr24, {1, 1}, {76, 85, 255}, {0, 0, 254}},
        {Yuv420, Yuy2, {1, 1}, {50, 60, 70}, {50, 60, 50, 70}},
        {Yuy2, Yuv420, {2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7, 2, 4}},
        {Yuv420Full, Yuv420, {2, 1}, {0, 255, 0, 255}, {16, 235, 16, 240}},
        {Yuv420, Yuv420Full, {2, 1}, {15, 235, 16, 240}, {0, 255, 1, 255}},
        {Yuv420Full, Yuy2, {2, 1}, {0, 255, 128, 128}, {16, 128, 235, 128}},
        // Red and blue share a chroma sample; the odd pixel has its own.
        {Rgb24, Yuv420, {3, 1}, {255, 0, 0, 0, 0, 255, 255, 0, 0}, {81, 41, 81, 165, 90, 175, 240}},
        {Yuv420Full, Yuv420, {2, 1}, {1, 254, 1, 0}, {17, 234, 16, 16}},
        // White, white, red / red, black, black / blue, black, green: one block of four, a column pair (red over
        // black), a row pair (blue beside black) and the green corner alone.
        {Bgra32,
         Yuv420,
         {3, 3},
         {255, 255, 255, 255, 255, 255, 255, 255, 0, 0,   255, 255, 0, 0,   255, 255, 0, 0,
          0,   255, 0,   0,   0,   255, 255, 0,   0, 255, 0,   0,   0, 255, 0,   255, 0, 255},
         {235, 235, 81, 81, 16, 16, 41, 16, 144, 119, 109, 184, 54, 156, 184, 119, 34}},
    };
    for (const auto& c : cases) {
        const RasterImage converted = ConvertedImage(ImageOfBytes(c.from, c.size.width, c.size.height, c.source), c.to);
        ASSERT_TRUE(converted.IsValid()) << &c - cases;
        // Only as many bytes are compared as the case lists, so most cases leave row padding out.
        EXPECT_EQ(FirstBytes(converted, c.expected.size()), c.expected) << &c - cases;
    }
}

TEST(ConvertImage, ConvertsLongRowsAsItConvertsSinglePixels) {
    // Rows go eight pixels a step and finish one by one: 19 pixels take both ways, and must give what each pixel
    // gives on its own, in a whole conversion (spare bits kept) and in an area copy (spare bits set).
    constexpr int Width = 19;
    // The long rows and the single pixels start from the same 0xA5 bytes. Bits that a conversion
    // leaves alone therefore hold the same value on both sides of the comparison.
    const auto filled = [](PixelFormat format, int width, int height) {
        RasterImage image(format, width, height);
        std::fill_n(image.WritableBits(), image.Info().BufferSize(), uint8_t{0xA5});
        return image;
    };
    // The loops run over the numeric values of the enumeration, from 0 to Rgb24. They depend on
    // the packed RGB formats being numbered without gaps up to there, so a change in that order
    // changes what is tested.
    for (int from = 0; from <= static_cast<int>(Rgb24); ++from) {
        for (int to = 0; to <= static_cast<int>(Rgb24); ++to) {
            const RasterImage source = PatternImage(PixelFormat{from}, Width, 2);
            RasterImage whole = filled(PixelFormat{to}, Width, 2);
            RasterImage area = filled(PixelFormat{to}, Width, 2);
            ASSERT_TRUE(ConvertImage(whole, source));
            ASSERT_EQ(CopyImageAreaQuiet(source, area, Width, 2), TaskResult::Done);
            const size_t in = BytesPerPixel(PixelFormat{from}), out = BytesPerPixel(PixelFormat{to});
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < Width; ++x) {
                    // Cuts one pixel out of the long source row, to be converted in an image of
                    // its own. Nineteen pixels are two steps of eight and three singles, so x from
                    // 0 to 15 checks the steps and 16 to 18 the rest.
                    const uint8_t* pixel = source.Row(y) + x * in;
                    const RasterImage one = ImageOfBytes(PixelFormat{from}, 1, 1, ByteBuffer(pixel, pixel + in));
                    RasterImage single = filled(PixelFormat{to}, 1, 1);
                    RasterImage copied = filled(PixelFormat{to}, 1, 1);
                    ASSERT_TRUE(ConvertImage(single, one));
                    ASSERT_EQ(CopyImageAreaQuiet(one, copied, 1, 1), TaskResult::Done);
                    EXPECT_EQ(ByteBuffer(whole.Row(y) + x * out, whole.Row(y) + (x + 1) * out), FirstBytes(single, out))
                        << from << " to " << to << " at " << x << "," << y;
                    EXPECT_EQ(ByteBuffer(area.Row(y) + x * out, area.Row(y) + (x + 1) * out), FirstBytes(copied, out))
                        << from << " to " << to << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ConvertImage, YuvBecomesRgbWithRedFirstByWayOfBgra32) {
    const RasterImage pattern = PatternImage(Bgr24, 5, 3);
    for (const PixelFormat from : {Yuy2, Yuv420, Yuv420Full}) {
        const RasterImage source = ConvertedImage(pattern, from);
        for (const PixelFormat to : {Rgba32, Rgb24}) {
            const RasterImage direct = ConvertedImage(source, to);
            // The direct result must equal the one by way of Bgra32 byte for byte. That fixes the
            // coefficients as well: another decoder for these two targets would give slightly
            // different values.
            const RasterImage twoSteps = ConvertedImage(ConvertedImage(source, Bgra32), to);
            ASSERT_TRUE(direct.IsValid());
            EXPECT_EQ(FirstBytes(direct, direct.Info().BufferSize()),
                      FirstBytes(twoSteps, twoSteps.Info().BufferSize()))
                << static_cast<int>(from) << " to " << static_cast<int>(to);
        }
    }
}

TEST(ConvertImage, EveryPairKeepsAColourAtOddSizes) {
    constexpr Color orange{240, 120, 24};
    for (int from = 0; from <= static_cast<int>(Yuv420Full); ++from) {
        for (int to = 0; to <= static_cast<int>(Yuv420Full); ++to) {
            RasterImage source(PixelFormat{from}, 5, 3);
            source.FillColour(orange);
            // Pixel (4, 2) is the odd corner of 5 x 3, whose chroma sample belongs to it alone in
            // planar formats, so this is where a mistake in rounding the size up would show.
            const Color corner = ConvertedImage(ConvertedImage(source, PixelFormat{to}), Bgr24).Pixel(4, 2);
            // The limit is on the sum of the three channel errors. Five-bit channels alone turn
            // 240, 120, 24 into 247, 123, 24, an error of 10, and the YUV steps add their own
            // rounding.
            EXPECT_LE(std::abs(corner.red - 240) + std::abs(corner.green - 120) + std::abs(corner.blue - 24), 20)
                << from << " to " << to;
        }
    }
}

/// The samples of a planar image, plane by plane, without what pads the rows.
ByteBuffer SamplesOf(const RasterImage& image) {
    ByteBuffer samples;
    const int halfWidth = (image.Width() + 1) / 2, halfHeight = (image.Height() + 1) / 2;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const ConstPlane plane = image.GetPlane(id);
        const bool main = id == PlaneId::Main;
        for (int y = 0; y < (main ? image.Height() : halfHeight); ++y)
            samples.insert(samples.end(), plane.Row(y), plane.Row(y) + (main ? image.Width() : halfWidth));
    }
    return samples;
}

TEST(ConvertImage, BgraToPlanesMatchesEveryOtherRgbFormat) {
    // 32-bit BGRA has a way of its own to planar YUV, eight pixels at a time with the rest one by one; it must give
    // the bytes that the other RGB formats give.
    for (const PixelSize size :
         {PixelSize{6, 4}, PixelSize{5, 3}, PixelSize{1, 1}, PixelSize{37, 5}, PixelSize{16, 2}}) {
        RasterImage bgra(Bgra32, size.width, size.height);
        for (int i = 0; i < size.width * size.height; ++i) {
            // Gives each channel a different level that changes strongly from pixel to pixel, so
            // that swapped channels or misplaced chroma samples do not cancel out. Pixel 0 is 0,
            // 61, 122.
            const auto level = [&](int k) { return uint8_t((i * 97 + k * 61) % 256); };
            bgra.SetPixel(i % size.width, i / size.width, {level(0), level(1), level(2)});
        }
        for (const PixelFormat planes : {Yuv420, Yuv420Full}) {
            const RasterImage fast = ConvertedImage(bgra, planes);
            // Going through Bgr24 drops nothing but the alpha and leads to the general encoder.
            // The sizes matter: 37 pixels are four steps of eight and five singles, while 5 x 3
            // and 1 x 1 have chroma samples with fewer than four pixels.
            const RasterImage general = ConvertedImage(ConvertedImage(bgra, Bgr24), planes);
            EXPECT_EQ(SamplesOf(fast), SamplesOf(general)) << size.width << "x" << size.height;
        }
    }
}

TEST(ConvertImage, RefusesAFrameOfAnotherSizeThoughThePlanarDecoderCentresInOne) {
    // Limited-range white over full-range black: both ranges, each with its own coefficients.
    for (const auto& [format, samples, grey] : {std::tuple{Yuv420, ByteBuffer{235, 235, 128, 128}, 253},
                                                std::tuple{Yuv420Full, ByteBuffer{0, 0, 128, 128}, 0}}) {
        const RasterImage picture = ImageOfBytes(format, 2, 1, samples);
        RasterImage frame(Bgra32, 6, 4);
        frame.FillColour({10, 20, 30});
        // ConvertImage compares the sizes before it decodes. Without that check the call would
        // succeed, as the decoder does below, and change part of the frame.
        EXPECT_FALSE(ConvertImage(frame, picture));
        EXPECT_TRUE(frame.IsValid());
        EXPECT_EQ(PixelsOf(frame), Argbs(24, Color{10, 20, 30}.Argb())) << "a frame of another size is left alone";

        // The decoder itself puts the picture in the middle of a larger frame and keeps what lies around it.
        EXPECT_TRUE(ConvertYuvToRgb(frame, picture));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                // The 2 x 1 picture starts at column (6 - 2) / 2 = 2 and row (4 - 1) / 2 = 1,
                // rounded down.
                const bool inside = y == 1 && (x == 2 || x == 3);
                const Color expected = inside ? Color{uint8_t(grey), uint8_t(grey), uint8_t(grey)} : Color{10, 20, 30};
                EXPECT_EQ(frame.Pixel(x, y), expected) << x << "," << y;
            }
        }
    }
    for (const PixelFormat to : {Bgra32, Bgr24}) {
        RasterImage wider(to, 3, 1);
        EXPECT_FALSE(ConvertImage(wider, ImageOfBytes(Yuy2, 1, 1, {16, 128, 16, 128})));
        EXPECT_FALSE(ConvertImage(wider, ImageOfBytes(Yuv420, 1, 1, {16, 128, 128})));
    }
}

TEST(YuvConversion, OnlyBgra32CentresThePictureAndNoTargetMayBeSmaller) {
    // Limited-range white, 2 x 1, decoded with 10-bit coefficients to full white.
    const RasterImage picture = ImageOfBytes(Yuv420, 2, 1, {235, 235, 128, 128});
    constexpr Color border{10, 20, 30};
    // Unlike Bgra32, these formats get the picture in the upper left corner, so only row 0,
    // columns 0 and 1 may change.
    for (const PixelFormat to : {Bgr24, Rgb565, Argb1555, Xrgb1555}) {
        RasterImage frame(to, 6, 4);
        frame.FillColour(border);
        // The border colour is read back from a corner that the picture does not reach, because
        // the 16-bit formats cannot hold 10, 20, 30 exactly.
        const Color kept = frame.Pixel(5, 3);
        ASSERT_TRUE(ConvertYuvToRgb(frame, picture)) << static_cast<int>(to);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = y == 0 && x < 2;
                EXPECT_EQ(frame.Pixel(x, y), inside ? colors::White : kept)
                    << static_cast<int>(to) << " " << x << "," << y;
            }
        }
    }
    // Too narrow or too short for the picture, in any format, and Yuy2 in anything but its own size.
    const RasterImage wide = ImageOfBytes(Yuv420, 4, 2, {16, 16, 16, 16, 16, 16, 16, 16, 128, 128, 128, 128});
    for (const PixelFormat to : {Bgra32, Bgr24, Rgb565, Argb1555, Xrgb1555}) {
        // The picture is 4 x 2, so each of these targets is one pixel too small in one direction.
        // It must be refused before anything is written.
        for (const PixelSize size : {PixelSize{3, 2}, PixelSize{4, 1}}) {
            RasterImage small(to, size.width, size.height);
            small.FillColour(border);
            const Argbs before = PixelsOf(small);
            EXPECT_FALSE(ConvertYuvToRgb(small, wide)) << static_cast<int>(to);
            EXPECT_EQ(PixelsOf(small), before);
        }
    }
    RasterImage larger(Bgra32, 4, 2);
    EXPECT_FALSE(ConvertYuvToRgb(larger, ImageOfBytes(Yuy2, 2, 1, {16, 128, 16, 128})));
    // This decoder does not give a described target its pixels. ConvertImage and ConvertYuvToYuv
    // do, so a caller that comes here directly has to create the target first.
    RasterImage described;
    described.ReshapeLike(ImageInfo(Bgra32, 4, 2));
    EXPECT_FALSE(ConvertYuvToRgb(described, wide)) << "a target without pixels";

    // Argb1555 comes out opaque; Xrgb1555 keeps the spare bit each word had.
    const RasterImage black = ImageOfBytes(Yuv420, 2, 1, {16, 16, 128, 128});
    // The words start as 0x7FFF and 0xFFFF. Black clears the 15 colour bits and leaves 0x0000 and
    // 0x8000 in Xrgb1555, while Argb1555 below gets 0x8000 in both.
    RasterImage words = ImageOfBytes(Xrgb1555, 2, 1, {0xFF, 0x7F, 0xFF, 0xFF});
    ASSERT_TRUE(ConvertYuvToRgb(words, black));
    EXPECT_EQ(FirstBytes(words, 4), (ByteBuffer{0x00, 0x00, 0x00, 0x80}));
    words = ImageOfBytes(Argb1555, 2, 1, {0xFF, 0x7F, 0xFF, 0x7F});
    ASSERT_TRUE(ConvertYuvToRgb(words, black));
    EXPECT_EQ(FirstBytes(words, 4), (ByteBuffer{0x00, 0x80, 0x00, 0x80}));
    // Only the five formats of B, G, R order or of 16 bits are decoded directly.
    for (const PixelFormat to : {Rgba32, Rgb24}) {
        RasterImage same(to, 4, 2);
        EXPECT_FALSE(ConvertYuvToRgb(same, wide)) << static_cast<int>(to);
    }
}

TEST(YuvConversion, DecodesToBgra32EightPixelsAtATimeAsOneByOne) {
    // 21 x 3: two steps of eight and five pixels one by one, and a last odd row; samples over the whole byte range.
    for (const PixelFormat format : {Yuv420, Yuv420Full}) {
        const int width = 21, height = 3;
        RasterImage yuv(format, width, height);
        int counter = 0;
        for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
            const Plane plane = yuv.GetPlane(id);
            for (int y = 0; y < plane.height; ++y) {
                // The counter runs on through the three planes. As 89 is odd, 256 samples in a row
                // would all differ, so a sample taken from a wrong place is very likely to show.
                for (int x = 0; x < plane.width; ++x) plane.Row(y)[x] = uint8_t(counter++ * 89 % 256);
            }
        }
        RasterImage bgra(Bgra32, width, height);
        ASSERT_TRUE(ConvertImage(bgra, yuv));
        const ConstPlane luma = std::as_const(yuv).GetPlane(), u = std::as_const(yuv).GetPlane(PlaneId::U),
                         v = std::as_const(yuv).GetPlane(PlaneId::V);
        const auto saturate = [](int value) { return uint8_t(std::clamp(value, 0, 255)); };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Each chroma sample serves a block of 2 x 2 pixels, hence the halved coordinates.
                // 128 is the neutral value, so both differences can be negative.
                const int cu = u.Row(y / 2)[x / 2] - 128, cv = v.Row(y / 2)[x / 2] - 128, l = luma.Row(y)[x];
                Color expected;
                if (format == Yuv420) {
                    // The factors are in units of 1/32, and the 16 added at the end is half a
                    // unit, so the shift by 5 rounds. Red, 81, 90, 240, gives a base of 37 * 65 +
                    // 16 = 2421 and a red channel of (2421 + 51 * 112) >> 5 = 254. Blue comes to
                    // (2421 - 65 * 38) >> 5 = -2 and is clamped to 0.
                    const int base = 37 * (l - 16) + 16;
                    expected = {saturate((base + 51 * cv) >> 5), saturate((base - 26 * cv - 13 * cu) >> 5),
                                saturate((base + 65 * cu) >> 5)};
                } else {
                    // Full range needs no offset and adds no half unit, so the shift rounds down.
                    // Luma 76 with V 255 gives (32 * 76 + 45 * 127) >> 5 = 254 for red.
                    const int base = 32 * l;
                    expected = {saturate((base + 45 * cv) >> 5), saturate((base - 23 * cv - 11 * cu) >> 5),
                                saturate((base + 57 * cu) >> 5)};
                }
                ASSERT_EQ(bgra.Pixel(x, y), expected) << static_cast<int>(format) << " at " << x << "," << y;
            }
        }
    }
}

TEST(YuvConversion, ClampsThroughItsTableAndRoundsChromaSums) {
    const auto table = ClampTable();
    // The table has 1024 entries of 0, the 256 byte values and 1024 entries of 255. Looked up at
    // 1024 + v, it clamps any v from -1024 to 1279 without a comparison; a value beyond that would
    // read outside the table.
    EXPECT_EQ(table.size(), 2304u);
    EXPECT_TRUE(std::all_of(table.begin(), table.begin() + 1024, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(table.end() - 1024, table.end(), [](uint8_t b) { return b == 255; }));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[1024 + i], i);
    // Whoever took the table earlier still points into it. A second build must not move or upset
    // it, hence the check of both the address and an entry through the old view.
    InitClampTable();
    EXPECT_EQ(ClampTable().data(), table.data()) << "a second build keeps the table where it is";
    EXPECT_EQ(table[1024 + 100], 100);

    // Sums of one, two and four pixels.
    const struct {
        uint8_t (*helper)(int, int, int, int);
        int r, g, b, shift;
        uint8_t expected;
    } cases[] = {
        {ChromaCbLimited, 255, 0, 0, 0, 90},         {ChromaCrLimited, 255, 0, 0, 0, 240},
        {ChromaCbLimited, 0, 255, 0, 0, 54},         {ChromaCrLimited, 0, 255, 0, 0, 34},
        {ChromaCbLimited, 255, 0, 0, 1, 109},        {ChromaCrLimited, 0, 0, 255, 1, 119},
        {ChromaCbLimited, 765, 510, 510, 2, 119},    {ChromaCrLimited, 765, 510, 510, 2, 156},
        {ChromaCbLimited, 1020, 1020, 1020, 2, 128}, {ChromaCbFull, 0, 0, 255, 0, 255},
        {ChromaCrFull, 0, 0, 255, 0, 107},           {ChromaCrFull, 510, 0, 0, 1, 255},
        {ChromaCbFull, 1020, 1020, 1020, 2, 128},    {ChromaCrFull, 0, 1020, 0, 2, 21},
    };
    for (const auto& c : cases) EXPECT_EQ(c.helper(c.r, c.g, c.b, c.shift), c.expected) << &c - cases;
}

TEST(YuvConversion, Yuy2AndPlanesConvertOnlyAtOneSize) {
    const RasterImage planar = ImageOfBytes(Yuv420, 2, 1, {50, 51, 60, 70});
    RasterImage wider(Yuy2, 4, 1);
    // The byte 0xEE occurs in neither source, so a single sample written before the refusal would
    // be seen.
    std::fill_n(wider.WritableBits(), wider.Info().BufferSize(), uint8_t{0xEE});
    EXPECT_FALSE(ConvertYuvToYuv(wider, planar));
    EXPECT_EQ(FirstBytes(wider, 8), ByteBuffer(8, 0xEE));
    RasterImage taller(Yuv420, 2, 2);
    std::fill_n(taller.WritableBits(), taller.Info().BufferSize(), uint8_t{0xEE});
    EXPECT_FALSE(ConvertYuvToYuv(taller, ImageOfBytes(Yuy2, 2, 1, {1, 2, 3, 4})));
    EXPECT_EQ(FirstBytes(taller, 6), ByteBuffer(6, 0xEE));

    // A Yuy2 target that is only described is given its pixels.
    RasterImage described;
    described.ReshapeLike(ImageInfo(Yuy2, 2, 1));
    ASSERT_TRUE(ConvertYuvToYuv(described, planar));
    // Yuy2 stores a pair of pixels as first luma, U, second luma, V.
    EXPECT_EQ(FirstBytes(described, 4), (ByteBuffer{50, 60, 51, 70}));
}

TEST(ConvertImage, SplitsNv12AndRefusesTheRest) {
    ImageInfo info(Nv12, 3, 1);
    info.stride = info.strideU = 4;
    RasterImage nv12(info);
    // The interleaved chroma begins at byte 8, after two luma rows of four bytes, although the
    // image is only one row high. Its pairs 4, 5 and 6, 7 are split into U 4, 6 and V 5, 7.
    std::ranges::copy(ByteBuffer{1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 7}, nv12.WritableBits());
    nv12.SetResolution(3780, 2835);
    nv12.SetAspectRatio(4, 3);
    const RasterImage split = ConvertedImage(nv12, Yuv420);
    EXPECT_EQ(SamplesOf(split), (ByteBuffer{1, 2, 3, 4, 6, 5, 7}));
    // The new planes have strides that are multiples of 16, and the resolution and aspect ratio
    // come along with the pixels.
    EXPECT_EQ(std::tuple(split.Stride() % 16, split.Info().strideU % 16, split.Info().strideV % 16),
              std::tuple(0, 0, 0));
    EXPECT_EQ(std::tuple(split.Info().resolutionY, split.Info().aspectX, split.Info().aspectY), std::tuple(2835, 4, 3));
    // Nv12 converts to Yuv420 but not straight to Bgra32, and the indexed formats are neither
    // source nor target here.
    EXPECT_FALSE(ConvertedImage(nv12, Bgra32).IsValid());
    EXPECT_FALSE(ConvertedImage({Indexed8, 2, 2}, Bgra32).IsValid());
    EXPECT_FALSE(ConvertedImage({Bgra32, 2, 2}, Indexed4).IsValid());
    RasterImage narrower;
    narrower.ReshapeLike(ImageInfo(Bgr24, 1, 2));
    ASSERT_FALSE(narrower.IsValid());
    // A refused conversion may still change the target: the size differs, yet the described image
    // has had its buffer made by then.
    EXPECT_FALSE(ConvertImage(narrower, {Bgra32, 2, 2}));
    EXPECT_TRUE(narrower.IsValid()) << "the target has its pixels all the same";

    // A row length of 0 in the target's descriptor takes the default; another is kept.
    for (const int stride : {0, 12}) {
        ImageInfo info(Bgr24, 2, 1);
        info.stride = stride;
        RasterImage described;
        described.ReshapeLike(info);
        ASSERT_TRUE(ConvertImage(described, PatternImage(Rgb24, 2, 1))) << stride;
        // Two Bgr24 pixels take 6 bytes, and the default row rounds that up to 8.
        EXPECT_EQ(described.Stride(), stride == 0 ? 8 : 12);
        EXPECT_EQ(PixelsOf(described), PixelsOf(PatternImage(Rgb24, 2, 1)));
    }

    // A row is written as far as its pixels reach: five Rgb24 pixels fill 15 bytes, the row's padding keeps its byte.
    RasterImage padded(Rgb24, 5, 2);
    // Marks the padding, so that a step which writes a whole block past the fifteenth byte of a
    // row would be caught.
    std::fill_n(padded.WritableBits(), padded.Info().BufferSize(), uint8_t{0xEE});
    const RasterImage rgba = PatternImage(Rgba32, 5, 2);
    ASSERT_TRUE(ConvertImage(padded, rgba));
    EXPECT_EQ(std::tuple(padded.Stride(), padded.Row(0)[15], padded.Row(1)[15]), std::tuple(16, 0xEE, 0xEE));
    EXPECT_EQ(PixelsOf(padded), PixelsOf(PatternImage(Rgb24, 5, 2)));
}

TEST(ConvertImage, SplitsWideNv12InBlocksAndByteByByte) {
    // Rows of 64 bytes and more are split in blocks, the rest of a row one pair at a time; padded and unpadded
    // planes, an odd width and an odd number of chroma rows.
    for (const auto& [width, height, padding] : {std::tuple(130, 5, 6), std::tuple(128, 4, 0), std::tuple(63, 3, 1)}) {
        ImageInfo info(Nv12, width, height);
        info.stride = width + padding;
        // A chroma row holds one U and V pair for every two pixels, rounded up, so a width of 63
        // needs 64 bytes. With the padding of 1 the stride is 65, and the rows begin at odd
        // offsets.
        info.strideU = (width + 1) / 2 * 2 + padding;
        RasterImage nv12(info);
        ASSERT_TRUE(nv12.IsValid());
        int counter = 0;
        for (const auto& [id, rows, bytes] :
             {std::tuple(PlaneId::Main, height, info.stride), std::tuple(PlaneId::U, (height + 1) / 2, info.strideU)}) {
            const Plane plane = nv12.GetPlane(id);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < bytes; ++x) {
                    // Multiples of 7 alone repeat after 256 bytes, so at a stride of 128 every
                    // second row would look the same and a mixed-up row could pass. The slowly
                    // growing second term keeps such rows apart.
                    plane.Row(y)[x] = static_cast<uint8_t>(counter * 7 + counter / 251);
                    ++counter;
                }
            }
        }
        ByteBuffer expected;
        for (int y = 0; y < height; ++y) expected.insert(expected.end(), nv12.Row(y), nv12.Row(y) + width);
        const ConstPlane uv = std::as_const(nv12).GetPlane(PlaneId::U);
        // Builds the expected planes byte by byte: offset 0 collects the U samples of all rows,
        // then offset 1 the V samples.
        for (const int offset : {0, 1}) {
            for (int y = 0; y < (height + 1) / 2; ++y) {
                for (int x = 0; x < (width + 1) / 2; ++x) expected.push_back(uv.Row(y)[2 * x + offset]);
            }
        }
        EXPECT_EQ(SamplesOf(ConvertedImage(nv12, Yuv420)), expected) << width << "x" << height;
    }
}

TEST(CopyImageArea, CopiesWhatBothImagesHave) {
    const RasterImage source = PatternImage(Bgr24, 3, 1);
    RasterImage destination(Rgba32, 2, 2);
    // The requested 9 x 9 is cut to what both images share, 2 x 1. The second row of the
    // destination keeps its zero bytes.
    ASSERT_EQ(CopyImageAreaQuiet(source, destination, 9, 9), TaskResult::Done);
    EXPECT_EQ(PixelsOf(destination), (Argbs{source.Pixel(0, 0).Argb(), source.Pixel(1, 0).Argb(), 0, 0}));

    // An area of no width copies nothing, but a cancelled task still hears of it; a negative one lies outside.
    RasterImage untouched(Rgba32, 2, 2);
    RecordingTask cancelled;
    cancelled.cancelled = true;
    for (const auto& [width, result] : {std::pair{0, TaskResult::Cancelled}, {-1, TaskResult::Done}}) {
        EXPECT_EQ(CopyImageArea(source, cancelled, untouched, width, 9), result) << width;
    }
    EXPECT_EQ(CopyImageAreaQuiet(source, untouched, 0, 9), TaskResult::Done);
    EXPECT_EQ(PixelsOf(untouched), Argbs(4, 0));

    // Onto itself nothing moves, yet the task is asked about the destination's area as for any other copy.
    struct CancelledOnSecondQuestion : PlainTaskContext {
        int questions = 0;
        // Answers yes only to the second question, so the result Cancelled proves that copying an
        // image onto itself asks at least twice.
        bool IsCancelled() override { return ++questions == 2; }
    } late;
    RasterImage itself = PatternImage(Bgr24, 2, 2);
    const Argbs before = PixelsOf(itself);
    EXPECT_EQ(CopyImageArea(itself, late, itself, 2, 2), TaskResult::Cancelled);
    EXPECT_EQ(CopyImageAreaQuiet(itself, itself, 2, 2), TaskResult::Done);
    EXPECT_EQ(PixelsOf(itself), before);
}

TEST(CopyImageArea, GivesXrgb1555ItsSpareBit) {
    // Where a whole image converts, Xrgb1555's spare bit is left alone; an area copy sets it.
    const struct {
        PixelFormat from;
        ByteBuffer source;
        ByteBuffer expected;
    } cases[] = {
        {Argb1555, {0x21, 0x04, 0x21, 0x84}, {0x21, 0x84, 0x21, 0x84}},
        {Bgr24, {0, 0, 255, 0, 255, 0}, {0x00, 0xFC, 0xE0, 0x83}},
        {Rgb565, {0x1F, 0x00, 0xE0, 0x07}, {0x1F, 0x80, 0xE0, 0x83}},
        {Xrgb1555, {0x21, 0x04, 0x21, 0x84}, {0x21, 0x04, 0x21, 0x84}},  // The same format is copied as it stands.
    };
    for (const auto& c : cases) {
        RasterImage destination(Xrgb1555, 2, 1);
        ASSERT_EQ(CopyImageAreaQuiet(ImageOfBytes(c.from, 2, 1, c.source), destination, 2, 1), TaskResult::Done);
        EXPECT_EQ(FirstBytes(destination, 4), c.expected) << static_cast<int>(c.from);
    }
}

TEST(CopyImageArea, AsksToCancelAboutEveryTenthOfASecond) {
    // The first row takes no measurable time on a clock that stands still, which counts as 100,000 rows a tenth.
    const ScopedClock clock({});
    // The last question comes when 200,002 rows are done. One row more is needed, so that
    // cancelling there still leaves something uncopied and differs from a finished copy.
    constexpr int Rows = 200'003;
    RasterImage source(Bgr24, 1, Rows);
    source.FillColour(colors::White);
    struct CountingTask : PlainTaskContext {
        int questions = 0;
        int cancelAt = 0;
        // Compares for equality, so just one question is answered with yes. Together with the
        // count checked below, this shows that the copy stops at once and does not ask again.
        bool IsCancelled() override { return ++questions == cancelAt; }
    };
    // Asked three times before copying, then after the rows 0, 100,000 and 200,001.
    for (const auto& [cancelAt, rowsDone] :
         {std::pair{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 100'001}, {6, 200'002}, {7, Rows}}) {
        CountingTask task;
        task.cancelAt = cancelAt;
        RasterImage destination(Rgb24, 1, Rows);
        const TaskResult expected = rowsDone < Rows ? TaskResult::Cancelled : TaskResult::Done;
        EXPECT_EQ(CopyImageArea(source, task, destination, 1, Rows), expected) << cancelAt;
        // The destination starts with zero bytes and the source is all white, so the length of the
        // white run from the top is the number of rows copied.
        int done = 0;
        while (done < Rows && destination.Pixel(0, done) == colors::White) ++done;
        EXPECT_EQ(done, rowsDone) << cancelAt;
        // A full copy asks six times, which is why a cancelAt of 7 is never reached and the copy
        // ends as Done.
        EXPECT_EQ(task.questions, std::min(cancelAt, 6)) << cancelAt;
    }
}

TEST(HslColour, ConvertsBothWays) {
    // Hue is a fraction of a full turn and lies around red at 0, so magenta comes out as -1/6, not
    // 5/6. Lightness is the largest plus the smallest channel over 510, so the grey gives 256 /
    // 510. Grey has no hue, and both hue and saturation are then 0.
    const struct {
        Color rgb;
        HslColour hsl;
    } cases[] = {
        {{255, 0, 0}, {0, 1, 0.5}},          {{255, 255, 0}, {1.0 / 6, 1, 0.5}},     {{0, 255, 255}, {0.5, 1, 0.5}},
        {{255, 0, 255}, {-1.0 / 6, 1, 0.5}}, {{128, 128, 128}, {0, 0, 256.0 / 510}},
    };
    for (const auto& test : cases) {
        const HslColour hsl = RgbToHsl(test.rgb);
        EXPECT_DOUBLE_EQ(hsl.hue, test.hsl.hue) << test.rgb.Rgb();
        EXPECT_DOUBLE_EQ(hsl.saturation, test.hsl.saturation) << test.rgb.Rgb();
        EXPECT_DOUBLE_EQ(hsl.lightness, test.hsl.lightness) << test.rgb.Rgb();
        EXPECT_EQ(HslToRgb(test.hsl).Rgb(), test.rgb.Rgb()) << test.rgb.Rgb();
    }
    // Hue wraps around: 1.5 turns are the same as 0.5, which is cyan.
    EXPECT_EQ(HslToRgb({1.5, 1, 0.5}).Rgb(), 0x00FFFFu);
    // The step 4099 is 0x1003, so each round moves blue by 3 and green by 16, with carries into
    // red. About four thousand colours spread over the whole range must survive the round trip
    // exactly.
    for (uint32_t rgb = 0; rgb <= 0xFFFFFF; rgb += 4099) EXPECT_EQ(HslToRgb(RgbToHsl(Color::FromRgb(rgb))).Rgb(), rgb);
}

}  // namespace
}  // namespace vesk
