#include "vesk/video/annex_b.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(AnnexB, CapturesTheParameterSetsInFrontOfAKeyFrame) {
    const struct {
        VideoCodec codec;
        ByteBuffer packet;
        ByteBuffer expected;
    } cases[] = {
        // A delimiter first, then SPS and PPS behind 4- and 3-byte start codes, then the slice.
        {VideoCodec::H264,
         {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 9},
         {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3}},
        // Parameter sets that run to the end: nothing to tell where they stop.
        {VideoCodec::H264, {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3}, {}},
        // An SPS behind a 3-byte start code only does not count.
        {VideoCodec::H264, {0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x65, 9}, {}},
        {VideoCodec::Hevc,
         {0, 0, 0, 1, 0x40, 1, 0, 0, 0, 1, 0x42, 1, 0, 0, 0, 1, 0x44, 1, 0, 0, 0, 1, 0x26, 1, 7},
         {0, 0, 0, 1, 0x40, 1, 0, 0, 0, 1, 0x42, 1, 0, 0, 0, 1, 0x44, 1}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(CaptureParameterSets(test.codec, test.packet), test.expected);
    }
}

TEST(AnnexB, RewritesWithLengthsAndBuildsTheConfigurationRecord) {
    const ByteBuffer stream = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0, 0, 1, 0x68, 0xEE, 0, 0, 0, 1, 0x65, 5, 0};
    EXPECT_EQ(WriteLengthPrefixedNals(stream),
              (ByteBuffer{0, 0, 0, 4, 0x67, 0x64, 0x00, 0x1F, 0, 0, 0, 2, 0x68, 0xEE, 0, 0, 0, 3, 0x65, 5, 0}));
    EXPECT_EQ(BuildAvcConfiguration(stream),
              (ByteBuffer{1, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0x00, 0x1F, 1, 0, 2, 0x68, 0xEE}));
    EXPECT_TRUE(BuildAvcConfiguration(ByteBuffer{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F}).empty());
    EXPECT_TRUE(WriteLengthPrefixedNals(ByteBuffer{0, 0, 1, 0x65}).empty());
    // Only the one zero byte in front of a start code is taken for a 4-byte start code; more stay with the unit.
    EXPECT_EQ(WriteLengthPrefixedNals(ByteBuffer{0, 0, 1, 0x65, 7, 0, 0, 0, 0, 1, 0x41, 8}),
              (ByteBuffer{0, 0, 0, 3, 0x65, 7, 0, 0, 0, 0, 2, 0x41, 8}));
}

}  // namespace
}  // namespace vesk
