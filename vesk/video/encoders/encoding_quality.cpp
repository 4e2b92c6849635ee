#include "vesk/video/encoding_quality.h"

#include <array>

namespace vesk {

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

}  // namespace vesk
