#pragma once

#include <cstdint>
#include <optional>

namespace vesk {

/// The codec numbers that settings store, kept as they always were and translated where a library numbers them
/// otherwise.
enum class CodecId : int32_t {
    None = 0,
    Mpeg1Video = 1,
    Mpeg2Video = 2,
    H263 = 5,
    Rv20 = 7,
    Mpeg4 = 13,
    Wmv2 = 19,
    H263Plus = 20,
    FlashVideo = 22,
    Dv = 25,
    HuffYuv = 26,
    H264 = 28,
    Theora = 31,
    Wmv3 = 72,
    Gif = 98,
    Amv = 108,
    Vp8 = 141,
    Mss2 = 168,
    Vp9 = 169,
    PcmS16Le = 0x10000,
    PcmBluray = 0x10018,
    AdpcmImaAmv = 0x11013,
    AmrNb = 0x12000,
    Mp2 = 0x15000,
    Mp3 = 0x15001,
    Aac = 0x15002,
    Ac3 = 0x15003,
    Vorbis = 0x15005,
    WmaV2 = 0x15008,
    WmaVoice = 0x15025,
    WmaPro = 0x15026,
};

/// The samples in one frame of an audio codec at that rate: 0 for the codecs whose frames have no fixed length.
int32_t AudioFrameSamples(CodecId codec, int32_t sampleRate);

/// How a video stream is to be encoded.
struct EncodingQuality {
    bool qualityMode = true;  ///< Encode for the quality level; otherwise for the bit rate.
    int32_t level = 3;        ///< 0 lowest to 4 highest.
    int32_t kbps = 0;
    int32_t topQuality = 0;
    uint8_t carriedFlag = 0;
    int32_t carried1 = 0;
    int32_t carried2 = 0;
};

/// The encoder's quality value for a level (for H.264 the constant rate factor); -1 when the codec has no table. A
/// level outside 0..4 counts as 3.
int32_t QualityValue(int32_t level, CodecId codec);

/// A video stream's bit rate and the most it may reach, in kbit/s.
struct StreamBitRate {
    int32_t kbps = 0;
    int32_t maxKbps = 0;
};
/// The bit rate that gives a quality level for pictures of that many pixels at that rate, for the codecs that have no
/// quality scale of their own (H.263, RealVideo 2, Flash video and VP8); none for the others.
std::optional<StreamBitRate> BitRateFromQuality(CodecId codec, uint32_t pixels, double frameRate, int32_t level);

}  // namespace vesk
