#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/video/ffmpeg_library.h"

namespace vesk {
namespace {

using FfmpegRemixer = ComponentTest;

TEST_F(FfmpegRemixer, MixesLayoutsThroughTheLibrary) {
    constexpr uint64_t Mono = 0x4, Stereo = 0x3, Surround51 = 0x60F;
    const ChannelRemixerFactory remixers = FfmpegChannelRemixers();
    const std::unique_ptr<ChannelRemixer> down = remixers(Stereo, Mono, 44100);
    ASSERT_TRUE(down);
    // Each side at -3 dB: a signal in both channels adds up, one in opposite phase cancels.
    const float input[] = {0.5f, 0.5f, 0.25f, -0.25f};
    float output[2] = {};
    ASSERT_TRUE(down->Remix(input, 2, output));
    EXPECT_NEAR(output[0], 0.70711f, 1e-4f);
    EXPECT_NEAR(output[1], 0.0f, 1e-6f);

    const std::unique_ptr<ChannelRemixer> fold = remixers(Surround51, Stereo, 48000);
    ASSERT_TRUE(fold);
    // The centre reaches both sides, the left front only the left.
    const float centre[] = {0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0};
    float stereo[4] = {};
    ASSERT_TRUE(fold->Remix(centre, 2, stereo));
    EXPECT_GT(stereo[0], 0.1f);
    EXPECT_FLOAT_EQ(stereo[0], stereo[1]);
    EXPECT_GT(stereo[2], 0.1f);
    EXPECT_NEAR(stereo[3], 0.0f, 1e-6f);
}

}  // namespace
}  // namespace vesk
