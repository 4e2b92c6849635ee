/*
 * Holds the tables that turn a codec and a quality level from 0 to 4 into encoder settings:
 * samples per audio frame, a quality number, or a bit rate scaled by picture size and frame rate.
 */
#include "vesk/video/encoding_quality.h"

#include <array>
#include <optional>

namespace vesk {

int32_t AudioFrameSamples(CodecId codec, int32_t sampleRate) {
    switch (codec) {
        case CodecId::AmrNb:
            return 160;
        case CodecId::Mp3:
            return sampleRate < 32'000 ? 576 : 1152;
        case CodecId::Aac:
            return 1024;
        case CodecId::Ac3:
            return 256;
        default:
            return 0;
    }
}

// The scales run opposite ways: a better H.264 picture has a lower number, better Theora a higher
// one. A level out of range counts as 3, so H.264 at level 9 gives 23; -1 means the codec has no
// scale here.
int32_t QualityValue(int32_t level, CodecId codec) {
    using Row = std::array<int32_t, 5>;
    if (level < 0 || level > 4) level = 3;
    const auto pick = [level](const Row& row) { return row[static_cast<size_t>(level)]; };
    switch (codec) {
        case CodecId::Mpeg4:
            return pick({16, 11, 8, 5, 2});
        case CodecId::H264:
            return pick({50, 37, 28, 23, 17});
        case CodecId::Theora:
        case CodecId::Vorbis:
            return pick({0, 3, 6, 8, 10});
        case CodecId::Vp8:
        case CodecId::Vp9:
            return pick({45, 30, 20, 10, 4});
        default:
            return -1;
    }
}

// VP8 at 1280 x 720, 30 frames a second and level 2 takes the 921,600 row: 2500 x 1.001 is cut to
// 2502 kbps, with a maximum of 3753.
std::optional<StreamBitRate> BitRateFromQuality(CodecId codec, uint32_t pixels, double frameRate, int32_t level) {
    if (codec != CodecId::H263 && codec != CodecId::Rv20 && codec != CodecId::FlashVideo && codec != CodecId::Vp8)
        return std::nullopt;
    struct Row {
        uint32_t pixels;
        std::array<int32_t, 5> kbps;
    };
    constexpr std::array<Row, 7> Rows{{
        {102'240, {250, 300, 400, 500, 700}},
        {230'400, {400, 500, 700, 900, 1200}},
        {409'440, {500, 750, 1000, 1500, 2000}},
        {921'600, {1500, 2000, 2500, 3000, 4000}},
        {2'073'600, {3000, 3500, 4000, 5000, 6000}},
        {3'686'400, {6000, 8000, 10'000, 12'000, 14'000}},
        {8'294'400, {14'000, 16'000, 19'000, 22'000, 25'000}},
    }};
    if (level < 0 || level > 4) level = 3;
    // Ends on the largest row not above the picture's size; smaller pictures scale down from the
    // first.
    size_t row = 0;
    while (row < 6 && pixels >= Rows[row + 1].pixels) ++row;
    // Linear in the pixels within a row, and in the frame rate against 29.97 frames a second.
    const double rate =
        double(pixels) / Rows[row].pixels * (frameRate * 0.03336666666666667) * Rows[row].kbps[size_t(level)];
    StreamBitRate result;
    result.kbps = int32_t(rate);
    result.maxKbps = int32_t(result.kbps * 1.5);
    return result;
}

}  // namespace vesk
