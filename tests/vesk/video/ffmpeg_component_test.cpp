#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/video/ffmpeg_library.h"

namespace vesk {
namespace {

// The FFmpeg component as the build makes it: every film type that goes through its encoders or muxers finds them.
TEST(FfmpegComponent, HoldsTheEncodersAndMuxersOfEveryFilmType) {
    const TestComponents components;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    ASSERT_TRUE(library.IsLoaded());
    // Pictures and sound of .mp4, .mov, .mkv, .m4v (H.264, AAC, MP3, AC-3), .flv and .swf (FLV1, MP3), .rm (RealVideo
    // 2, AC-3), .ogv (Theora, Vorbis), .webm (VP8 or VP9, Vorbis), .mpg, .3gp, .avi, .dv, .gif, .amv, DivX and Xvid.
    for (const AVCodecID codec :
         {AV_CODEC_ID_H264,    AV_CODEC_ID_AAC,          AV_CODEC_ID_MP3,        AV_CODEC_ID_AC3,
          AV_CODEC_ID_FLV1,    AV_CODEC_ID_RV20,         AV_CODEC_ID_THEORA,     AV_CODEC_ID_VORBIS,
          AV_CODEC_ID_VP8,     AV_CODEC_ID_VP9,          AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO,
          AV_CODEC_ID_MP2,     AV_CODEC_ID_H263,         AV_CODEC_ID_MPEG4,      AV_CODEC_ID_AMR_NB,
          AV_CODEC_ID_HUFFYUV, AV_CODEC_ID_DVVIDEO,      AV_CODEC_ID_PCM_S16LE,  AV_CODEC_ID_GIF,
          AV_CODEC_ID_AMV,     AV_CODEC_ID_ADPCM_IMA_AMV}) {
        EXPECT_NE(library.FindEncoder(codec), nullptr) << int(codec);
    }
    // The containers by the names that the writers ask for, and by the film's extension where the library guesses.
    for (const char* muxer : {"asf", "flv", "mp4", "psp", "ipod", "mov", "matroska", "mpeg", "dvd", "avi"}) {
        EXPECT_NE(library.GuessFormat(muxer, nullptr), nullptr) << muxer;
    }
    for (const char* film : {"film.wmv", "film.asf", "film.flv", "film.swf", "film.rm", "film.ogv", "film.webm",
                             "film.3gp", "film.m4v", "film.dv", "film.amv", "film.gif", "film.m2ts"}) {
        EXPECT_NE(library.GuessFormat(nullptr, film), nullptr) << film;
    }
}

}  // namespace
}  // namespace vesk
