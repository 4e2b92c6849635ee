/*
 * Checks the arithmetic between frame rates, time bases, milliseconds, samples and 100 ns units,
 * and how a video format starts out, copies and clears. Rates built on 1001 get special attention,
 * because they have no short decimal form and must still come back as exact fractions. Input
 * without a usable answer is covered too: a zero rate, a zero divisor and a quotient past 64 bits.
 */
#include "vesk/video/frame_timing.h"

#include "vesk/video/video_format.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(FrameTiming, FractionsOfFrameRates) {
    // A rate rounded to decimals keeps its own fraction: 1 / 29.97 is 100 / 2997, not 1001 /
    // 30000. A value far past the limit, such as 5e9, gives 1 / 0.
    const struct {
        double value;
        int32_t limit;
        Rational expected;
    } cases[] = {
        {1.0 / 30, 1'001'000, {1, 30}},
        {1.0 / 25, 1'001'000, {1, 25}},
        {1001.0 / 30000, 1'001'000, {1001, 30000}},
        {1 / 29.97, 1'001'000, {100, 2997}},
        {1 / 23.976, 1'001'000, {125, 2997}},
        {3.14159265358979, 1000, {355, 113}},
        {-0.75, 100, {-3, 4}},
        {5e9, 1000, {1, 0}},
        {0.0, 1000, {0, 1}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ApproximateRational(test.value, test.limit), test.expected) << test.value;
    }
    EXPECT_EQ(FrameTimeBase(30), (Rational{1, 30}));
    EXPECT_EQ(FrameTimeBase(30000.0 / 1001), (Rational{1001, 30000}));
    EXPECT_EQ(FrameTimeBase(0), (Rational{1, 30}));
    // One frame of 23.9738 a second needs a denominator past 16 bits: the rate is cut to hundredths.
    EXPECT_EQ(FrameTimeBase(23.9738), (Rational{100, 2397}));
}

TEST(FrameTiming, RescalesExactlyAcrossTheWholeRange) {
    EXPECT_EQ(RescaleRounded(3, 1, 2, Rounding::NearestAwayFromZero), 2);
    EXPECT_EQ(RescaleRounded(-3, 1, 2, Rounding::NearestAwayFromZero), -2);
    EXPECT_EQ(RescaleRounded(3, 1, 2, Rounding::Down), 1);
    EXPECT_EQ(RescaleRounded(-3, 1, 2, Rounding::Down), -2);
    EXPECT_EQ(RescaleRounded(-3, 1, 2, Rounding::Up), -1);
    EXPECT_EQ(RescaleRounded(5, 1, 3, Rounding::AwayFromZero), 2);
    EXPECT_EQ(RescaleRounded(5, 1, 3, Rounding::TowardZero), 1);
    // The product needs 127 bits; the quotient fits.
    EXPECT_EQ(RescaleRounded(INT64_MAX, INT64_MAX - 2, INT64_MAX - 1, Rounding::TowardZero), INT64_MAX - 2);
    // 2^62 * 90 does not fit in 64 bits, so the result is NoTime and not a wrapped number. A zero
    // divisor gives the same answer.
    EXPECT_EQ(RescaleRounded(int64_t{1} << 62, 90000, 1000, Rounding::Down), NoTime);
    EXPECT_EQ(RescaleRounded(1, 1, 0, Rounding::Down), NoTime);
    // 512 * 90000 / 15360 is exactly 3000; the next case is 33.37 ms and rounds to 33.
    EXPECT_EQ(RescaleTime(512, {1, 15360}, {1, 90000}), 3000);
    EXPECT_EQ(RescaleTime(1, {1001, 30000}, {1, 1000}), 33);
}

TEST(FrameTiming, FramesMillisecondsAndSamples) {
    EXPECT_EQ(FramesToMs(1, 30), 33);
    EXPECT_EQ(FramesToMs(2, 30), 67);
    EXPECT_EQ(FramesToMs(1, 29.97), 33);
    EXPECT_EQ(FramesToMs(3, 24000.0 / 1001), 125);
    EXPECT_EQ(FramesToMs(5, 0), 0);
    EXPECT_EQ(FrameDuration100ns(25), 400'000);
    EXPECT_EQ(FrameDuration100ns(30000.0 / 1001), 333'667);
    // 10,000,000 / 333,667 is only close to 30000 / 1001, so the exact comparison needs a snap to
    // the standard rate. 333,000 is too far off and stays a plain quotient.
    EXPECT_EQ(FrameRateFromDuration100ns(333'667), 30000.0 / 1001);
    EXPECT_DOUBLE_EQ(FrameRateFromDuration100ns(333'000), 10'000'000.0 / 333'000);
    EXPECT_DOUBLE_EQ(FrameRateFromDuration100ns(-400'000), -25);
    EXPECT_EQ(MsToSamples(1500, 44100), 66'150);
    EXPECT_EQ(MsToSamples(-1500, 44100), -66'150);
    EXPECT_EQ(MsToSamples(1500, 0), 0);
}

TEST(FrameTiming, VideoFormatStartsAtThirtyAndClearingKeepsThePixelShape) {
    VideoFormat format;
    EXPECT_EQ(format.image.format, PixelFormat::None);
    EXPECT_EQ(format.image.aspectX, 1);
    EXPECT_EQ(format.frameRate, 30);
    EXPECT_EQ(format.nominalRate, 30);
    EXPECT_EQ(format.startSeconds, 0);
    EXPECT_EQ(format.flag, 0);

    format.image = ImageInfo(PixelFormat::Bgra32, 640, 480);
    format.image.SetAspectRatio(4, 3);
    format.image.resolutionX = 2835;
    format.frameRate = format.nominalRate = 25;
    format.startSeconds = 2;
    format.flag = 1;
    VideoFormat copy;
    copy = format;
    EXPECT_EQ(copy.image, format.image);
    EXPECT_EQ(copy.nominalRate, 25);
    EXPECT_EQ(copy.startSeconds, 2);
    EXPECT_EQ(copy.flag, 1);

    format.ClearImage();
    EXPECT_EQ(format.image.format, PixelFormat::None);
    EXPECT_EQ(format.image.width, 0);
    EXPECT_EQ(format.image.stride, 0);
    EXPECT_EQ(format.image.resolutionX, 0);
    EXPECT_EQ(format.image.aspectX, 4);
    EXPECT_EQ(format.image.aspectY, 3);
    // Clearing puts the frame rate back to 30 but leaves the nominal rate at 25.
    EXPECT_EQ(format.frameRate, 30);
    EXPECT_EQ(format.nominalRate, 25);
}

}  // namespace
}  // namespace vesk
