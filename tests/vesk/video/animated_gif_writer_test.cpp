/*
 * Writes small GIFs of solid-colour frames to a temporary folder and checks the bytes that reach
 * the disk. GifFormat and Frame agree on 16 by 8 pixels, so a frame fits the writer it is given
 * to, and ReadTiming takes the delays and loop count back out of the file. A frame's delay is the
 * time until the next frame, so it depends on the call after it, and the last frame gets a fixed
 * 100 hundredths. Files are read back after Finish, or after the writer's scope has closed.
 */
#include "vesk/video/animated_gif_writer.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

VideoFormat GifFormat(PixelFormat pixels) {
    VideoFormat format;
    format.image = ImageInfo(pixels, 16, 8);
    return format;
}

VideoFrame Frame(int32_t timeMs, Color colour) {
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 16, 8);
    frame.image.FillColour(colour);
    frame.timeMs = timeMs;
    return frame;
}

// The delays of the graphic control extensions, in hundredths, and the loop count.
struct GifTiming {
    std::vector<int> delays;
    // Stays -1 when the file has no loop extension, which keeps that case apart from a stored 0,
    // which means endless looping.
    int loops = -1;
};

// Searches byte by byte for the two extensions instead of parsing the GIF's block structure, so it
// needs no knowledge of colour tables or image data.
GifTiming ReadTiming(const ByteBuffer& gif) {
    GifTiming timing;
    for (size_t at = 0; at + 8 <= gif.size(); ++at) {
        // Extension introducer, graphic control label and a block size of 4. A flags byte follows
        // at offset 3, then the delay, low byte first, at 4 and 5.
        if (gif[at] == 0x21 && gif[at + 1] == 0xF9 && gif[at + 2] == 4) {
            timing.delays.push_back(gif[at + 4] | gif[at + 5] << 8);
        }
        if (std::string_view(reinterpret_cast<const char*>(&gif[at]), 8) == "NETSCAPE") {
            // The identifier "NETSCAPE2.0" takes 11 bytes, followed by the sub-block size and its
            // id, so the 16-bit loop count begins at offset 13.
            timing.loops = gif[at + 13] | gif[at + 14] << 8;
        }
    }
    return timing;
}

TEST(AnimatedGifWriter, ShowsEachFrameUntilTheNextInWholeHundredths) {
    const struct {
        std::vector<int32_t> times;
        std::vector<int> delays;
    } cases[] = {
        {{0, 40, 120}, {4, 8, 100}},
        // Each delay is truncated on its own: 33 and 34 ms both show for 3 hundredths.
        {{0, 33, 67, 100}, {3, 3, 3, 100}},
        {{0}, {100}},
    };
    for (const auto& test : cases) {
        TempFolder folder;
        AnimatedGifWriter writer(GifFormat(PixelFormat::Bgra32), folder.Path(L"a.gif"));
        ASSERT_FALSE(writer.IsFailed());
        for (size_t i = 0; i < test.times.size(); ++i) {
            ASSERT_TRUE(writer.WriteFrame(Frame(test.times[i], i % 2 ? colors::Black : Color{200, 30, 30})));
        }
        // The writer is still alive when the file is read below, so Finish itself must have
        // completed the file.
        ASSERT_TRUE(writer.Finish());
        const GifTiming timing = ReadTiming(ReadWholeFile(folder.Path(L"a.gif")).value());
        EXPECT_EQ(timing.delays, test.delays) << test.times.size();
        EXPECT_EQ(timing.loops, 0);
    }
}

TEST(AnimatedGifWriter, EndsItsFileWhenAFrameFailsOrFinishIsNotCalled) {
    TempFolder folder;
    {
        AnimatedGifWriter writer(GifFormat(PixelFormat::Bgra32), folder.Path(L"a.gif"));
        ASSERT_TRUE(writer.WriteFrame(Frame(0, colors::Black)));
        ASSERT_TRUE(writer.WriteFrame(Frame(50, colors::White)));
        // A picture that cannot be encoded stops the film after the frame before it.
        VideoFrame empty;
        // The failed frame's time still counts: the white frame at 50 ms ends at 90 ms and so gets
        // 4 hundredths, not the 100 of a last frame.
        empty.timeMs = 90;
        EXPECT_FALSE(writer.WriteFrame(empty));
        EXPECT_TRUE(writer.IsFailed());
    }
    const ByteBuffer gif = ReadWholeFile(folder.Path(L"a.gif")).value();
    EXPECT_EQ(ReadTiming(gif).delays, (std::vector{5, 4}));
    // 0x3B is the GIF trailer. Here it was written although Finish was not called, so ending the
    // file falls to the failure or the destructor.
    EXPECT_EQ(gif.back(), 0x3B);
    {
        AnimatedGifWriter writer(GifFormat(PixelFormat::Bgra32), folder.Path(L"b.gif"));
        ASSERT_TRUE(writer.WriteFrame(Frame(0, colors::Black)));
    }
    const ByteBuffer single = ReadWholeFile(folder.Path(L"b.gif")).value();
    EXPECT_EQ(ReadTiming(single).delays, std::vector{100});
    EXPECT_EQ(single.back(), 0x3B);
}

TEST(AnimatedGifWriter, WritesLongDelaysInTwoBytesAndLaterTablesAsLocalOnes) {
    TempFolder folder;
    AnimatedGifWriter writer(GifFormat(PixelFormat::Bgra32), folder.Path(L"a.gif"));
    for (const int32_t time : {0, 2560, 5119}) ASSERT_TRUE(writer.WriteFrame(Frame(time, Color{10, 20, 250})));
    ASSERT_TRUE(writer.Finish());
    const ByteBuffer gif = ReadWholeFile(folder.Path(L"a.gif")).value();
    // 2,560 ms is 256 hundredths (low byte 0, high byte 1); 2,559 ms is 255.
    EXPECT_EQ(ReadTiming(gif).delays, (std::vector{256, 255, 100}));
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(gif.data()), 6), "GIF89a");
    // Byte 10 is the packed field of the logical screen descriptor, after the 6-byte signature and
    // two 16-bit sizes. Its top bit announces a global colour table.
    EXPECT_NE(gif[10] & 0x80, 0) << "the first frame's table is the global one";
    EXPECT_EQ(gif.back(), 0x3B);
    // Each frame's descriptor follows its 8-byte control extension: the first uses the global table, the others
    // bring their own.
    std::vector<uint8_t> packed;
    // The image descriptor begins at offset 8 with 0x2C, and its packed field is 9 bytes further
    // on, at 17. Reading that byte is why 18 bytes must remain.
    for (size_t at = 0; at + 18 <= gif.size(); ++at) {
        if (gif[at] == 0x21 && gif[at + 1] == 0xF9 && gif[at + 2] == 4 && gif[at + 8] == 0x2C)
            packed.push_back(gif[at + 17]);
    }
    ASSERT_EQ(packed.size(), 3u);
    EXPECT_EQ(packed[0], 0);
    EXPECT_NE(packed[1] & 0x80, 0);
    EXPECT_NE(packed[2] & 0x80, 0);
}

TEST(AnimatedGifWriter, AsksForAFormatThatTheEncoderTakes) {
    TempFolder folder;
    const struct {
        PixelFormat given;
        PixelFormat taken;
    } cases[] = {{PixelFormat::Yuv420, PixelFormat::Bgra32},  {PixelFormat::Yuy2, PixelFormat::Bgra32},
                 {PixelFormat::Rgb24, PixelFormat::Bgra32},   {PixelFormat::Rgba32, PixelFormat::Bgra32},
                 {PixelFormat::Rgb565, PixelFormat::Rgb565},  {PixelFormat::Argb1555, PixelFormat::Argb1555},
                 {PixelFormat::Xrgb1555, PixelFormat::Bgra32}};
    for (const auto& test : cases) {
        VideoFormat format = GifFormat(test.given);
        format.image.SetAspectRatio(4, 3);
        AnimatedGifWriter writer(format, folder.Path(L"f.gif"));
        // The writer may change the pixel format it was given, so a caller has to build its frames
        // from Format(). The stride must be that of the new format, while the aspect ratio is
        // carried over.
        const ImageInfo& taken = writer.Format().image;
        EXPECT_EQ(taken.format, test.taken) << static_cast<int>(test.given);
        EXPECT_EQ(taken.stride, ImageInfo(test.taken, 16, 8).stride);
        EXPECT_EQ(std::pair(taken.aspectX, taken.aspectY), std::pair(4, 3));
        VideoFrame frame;
        frame.image = RasterImage(test.taken, 16, 8);
        frame.image.FillColour(colors::White);
        EXPECT_TRUE(writer.WriteFrame(frame));
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(ReadTiming(ReadWholeFile(folder.Path(L"f.gif")).value()).delays, std::vector{100});
    }
    // The folder "missing" was not created, so the file cannot be opened. The constructor reports
    // that through IsFailed, and later calls return false.
    AnimatedGifWriter failed(GifFormat(PixelFormat::Bgra32), folder.Path(L"missing\\f.gif"));
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_FALSE(failed.WriteFrame(Frame(0, colors::Black)));
    EXPECT_FALSE(failed.Finish());
}

}  // namespace
}  // namespace vesk
