#include "vesk/video/ffmpeg_writer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

// Which codecs, sizes and clock a film through the library gets: from the export's session, from the output settings
// of each kind, and from the rules of the container and the codec.

namespace vesk {

namespace {

bool IsSquarePixelContainer(std::string_view container) {
    return container == "flv" || container == "avi" || container == "amv";
}

const Rational MpegFrameRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                   {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

}  // namespace

FfmpegCodecChoice FfmpegCodecChoice::FromSession(const SessionCodecs& codecs) {
    FfmpegCodecChoice choice;
    choice.type = codecs.type;
    choice.video = codecs.video;
    choice.audio = codecs.audio;
    const EncodingQuality& quality = codecs.videoQuality;
    const int32_t value = quality.qualityMode ? QualityValue(quality.level, codecs.video) : -1;
    choice.qualityMode = value != -1;
    choice.quality = value;
    choice.videoKbps = choice.maxKbps = quality.kbps;
    if (quality.qualityMode && value == -1 && quality.kbps <= 0) choice.videoKbps = choice.maxKbps = 2000;
    choice.audioKbps = codecs.audioKbps;
    choice.sampleRate = codecs.sampleRate;
    choice.channels = codecs.channels;
    choice.maxChannels = codecs.maxChannels;
    choice.threads = codecs.multithreading ? 0 : 1;
    // An AVI file takes its sound as MP3.
    if (codecs.type == VideoOutputType::Avi) choice.audio = CodecId::Mp3;
    if (codecs.type == VideoOutputType::M2ts) {
        choice.sampleRate = 48000;
        choice.channels = 2;
    }
    return choice;
}

namespace {

// Quality mode for a level of the codec's scale, with its value as the encoder takes it, or the record's bit rate. A
// section names no maximum rate, so the encoder allows twice the rate.
void ChooseQuality(FfmpegCodecChoice& choice, const EncodingQuality& quality) {
    choice.qualityMode = quality.qualityMode;
    if (quality.qualityMode) {
        choice.quality = QualityValue(quality.level, choice.video);
    } else {
        choice.videoKbps = quality.kbps;
    }
}

}  // namespace

bool IsFfmpegWriterOutput(const VideoOutputSettings& settings) {
    switch (settings.type) {
        case VideoOutputType::Wmv:
        case VideoOutputType::Gif:
            return false;
        case VideoOutputType::Avi:
            if (settings.avi.route != 0) return false;
            break;
        default:
            break;
    }
    SessionCodecs codecs;
    return DescribeOutputCodecs(settings, codecs) && !EncodeSession::SupportsOutput(codecs);
}

namespace {

/// kbit/s of a stereo sound at each level, for a codec without a quality scale.
constexpr int32_t GeneralAudioKbps[] = {64, 128, 160, 192, 320};

/// MP4, QuickTime, Flash, RealMedia, Matroska, Ogg and WebM: the codecs, qualities and channels of the general
/// section, then what the players of MP4 files and the Flash container ask.
void ChooseFromGeneralSection(FfmpegCodecChoice& choice, const VideoOutputSettings& settings) {
    const VideoOutputSettings::General& general = settings.general;
    choice.video = general.video;
    choice.audio = general.audio;
    const EncodingQuality& video = general.videoQuality;
    if (video.qualityMode) {
        const int32_t value = QualityValue(video.level, choice.video);
        choice.qualityMode = value != -1;
        // A codec without a scale gets the bit rate that the level stands for at its picture size and rate.
        choice.bitRateFromQuality = value == -1;
        choice.quality = value != -1 ? value : video.level;
    } else {
        choice.videoKbps = video.kbps;  // No maximum: the encoder allows twice the rate.
    }
    if (choice.video == CodecId::Vp8) choice.bitRateFromQuality = true;
    const AudioQuality& audio = general.audioQuality;
    if (audio.qualityMode) {
        const int32_t value = QualityValue(audio.level, choice.audio);
        const int32_t level = audio.level < 0 || audio.level > 4 ? 3 : audio.level;
        if (value != -1) {
            choice.audioQuality = value;
        } else {
            choice.audioKbps = GeneralAudioKbps[level];
        }
    } else {
        choice.audioKbps = audio.kbps;
    }
    if (!general.keepSourceChannels) choice.maxChannels = general.maxChannels;

    const VideoOutputSettings::Mp4Flags* flags = settings.type == VideoOutputType::Mp4   ? &settings.mp4
                                                 : settings.type == VideoOutputType::M4v ? &settings.m4v
                                                                                         : nullptr;
    if (flags && flags->psp && choice.video != CodecId::H264) {
        choice.psp = true;
        choice.sampleRate = 24'000;
        choice.forcedWidth = 480;
        choice.forcedHeight = 272;
    }
    if (flags && flags->ipod) {
        choice.ipod = true;
        choice.forcedWidth = 320;
        choice.forcedHeight = 240;
    }
    if (settings.type == VideoOutputType::Flv && choice.video == CodecId::H264) choice.sampleRate = 48'000;
}

}  // namespace

FfmpegCodecChoice FfmpegCodecChoice::FromSettings(const VideoOutputSettings& settings) {
    FfmpegCodecChoice choice;
    choice.type = settings.type;
    SessionCodecs described;
    (void)DescribeOutputCodecs(settings, described);  // A type without codecs leaves both empty.
    choice.video = described.video;
    choice.audio = described.audio;
    if (UsesGeneralSection(settings.type)) {
        ChooseFromGeneralSection(choice, settings);
        return choice;
    }
    switch (settings.type) {
        case VideoOutputType::Avi: {
            const VideoOutputSettings::Avi& avi = settings.avi;
            // A DirectShow compressor or the DV graph writes these; the library has nothing for them.
            if (avi.route != 0) {
                choice.video = choice.audio = CodecId::None;
                break;
            }
            // The library's own codecs: HuffYUV, H.264, else MPEG-4 part 2, whatever number the section holds.
            choice.video = avi.pipelineCodec == 1   ? CodecId::HuffYuv
                           : avi.pipelineCodec == 2 ? CodecId::H264
                                                    : CodecId::Mpeg4;
            choice.audio = CodecId::Mp3;
            // The section's flag decides, even for HuffYUV, which has no scale: being lossless, it takes none.
            ChooseQuality(choice, choice.video == CodecId::H264 ? avi.h264 : avi.mpeg4);
            choice.audioKbps = avi.audioKbps;
            choice.sampleRate = avi.sampleRate;
            choice.channels = avi.channels;
            break;
        }
        case VideoOutputType::Mpg:
            choice.videoKbps = settings.mpg.kbps;
            choice.maxKbps = settings.mpg.maxKbps;
            choice.audioKbps = settings.mpg.audioKbps;
            choice.sampleRate = settings.mpg.sampleRate;
            choice.channels = 2;
            break;
        case VideoOutputType::ThreeGp: {
            const VideoOutputSettings::ThreeGp& phone = settings.threeGp;
            choice.audioKbps = phone.audioBitRate;
            if (choice.video == CodecId::H263) {
                choice.forcedWidth = phone.h263Width;
                choice.forcedHeight = phone.h263Height;
                if (phone.h263BitRate) {
                    choice.videoKbps = phone.h263Kbps;
                    choice.maxKbps = phone.h263MaxKbps;
                } else {
                    choice.bitRateFromQuality = true;
                    choice.quality = 3;
                }
            } else if (choice.video == CodecId::Mpeg4) {
                ChooseQuality(choice, phone.mpeg4);
            }
            break;
        }
        case VideoOutputType::M2ts:
            // A recorder's stream carries stereo at 48 kHz, whatever its codecs.
            choice.sampleRate = 48'000;
            choice.channels = 2;
            break;
        case VideoOutputType::Dv:
            choice.sampleRate = 48'000;
            choice.channels = 2;
            choice.pal = settings.dv.pal;
            choice.wide = settings.dv.wide;
            choice.forcedWidth = 720;
            choice.forcedHeight = settings.dv.pal ? 576 : 480;
            break;
        case VideoOutputType::Divx:
        case VideoOutputType::Xvid:
            choice.preset = PlayerPresetOf(settings);
            if (choice.preset) {
                choice.videoKbps = choice.preset->kbps;
                choice.maxKbps = choice.preset->maxKbps;
            } else {
                choice.videoKbps = choice.maxKbps = 4000;
            }
            choice.audioKbps = (settings.type == VideoOutputType::Divx ? settings.divx : settings.xvid).audioKbps;
            break;
        case VideoOutputType::Amv:
            choice.qualityMode = true;
            choice.quality = 4;
            choice.forcedWidth = settings.amv.width;
            choice.forcedHeight = settings.amv.height;
            choice.frameRate = settings.amv.frameRate;
            choice.sampleRate = 22'050;
            choice.channels = 1;
            choice.audioKbps = 64;
            break;
        default:
            break;
    }
    return choice;
}

FfmpegPictureGeometry FfmpegGeometryFor(const VideoFormat& format, CodecId codec, const char* containerName,
                                        int32_t forcedWidth, int32_t forcedHeight) {
    FfmpegPictureGeometry geometry;
    geometry.width = format.image.width;
    geometry.height = format.image.height;
    geometry.aspectX = std::max(format.image.aspectX, 1);
    geometry.aspectY = std::max(format.image.aspectY, 1);
    if (forcedWidth > 0 && forcedHeight > 0) {
        geometry.width = forcedWidth;
        geometry.height = forcedHeight;
        geometry.aspectX = geometry.aspectY = 1;
    }
    // These containers store no pixel shape: the picture grows along the side that the shape stretches.
    const std::string_view container = containerName ? containerName : "";
    if (IsSquarePixelContainer(container) && geometry.aspectX != geometry.aspectY) {
        if (geometry.aspectX > geometry.aspectY) {
            geometry.width = int32_t(int64_t{geometry.width} * geometry.aspectX / geometry.aspectY);
        } else {
            geometry.height = int32_t(int64_t{geometry.height} * geometry.aspectY / geometry.aspectX);
        }
        geometry.aspectX = geometry.aspectY = 1;
    }
    // RealMedia's players take square pixels, and sides in multiples of 4.
    if (container == "rm") {
        geometry.aspectX = geometry.aspectY = 1;
        geometry.width -= geometry.width % 4;
        geometry.height -= geometry.height % 4;
    }
    switch (codec) {
        case CodecId::Mpeg2Video:
            geometry.width -= geometry.width % 16;
            geometry.height += geometry.height % 2;
            break;
        case CodecId::Mpeg4:
        case CodecId::H264:
            geometry.width += geometry.width % 2;
            geometry.height += geometry.height % 2;
            break;
        case CodecId::HuffYuv:
            geometry.width += geometry.width % 2;
            break;
        default:
            break;
    }
    if (geometry.aspectX > 255 || geometry.aspectY > 255) geometry.aspectX = geometry.aspectY = 1;
    const std::vector<Rational> none;
    // Flash video stores its rate in 8 bits.
    geometry.timeBase = FfmpegTimeBaseFor(FfmpegFrameRateFor(format.frameRate, codec), codec, none);
    return geometry;
}

double FfmpegFrameRateFor(double frameRate, CodecId codec) {
    return codec == CodecId::FlashVideo && frameRate >= 256 ? 255.0 : frameRate;
}

Rational FfmpegTimeBaseFor(double frameRate, CodecId codec, std::span<const Rational> rates) {
    const double rate = frameRate > 0 ? frameRate : 30.0;
    Rational timeBase = ApproximateRational(1.0 / rate, 1'001'000);
    if (codec == CodecId::Mpeg4 && timeBase.den > 65535) timeBase = ApproximateRational(1.0 / rate, 65535);
    if (codec == CodecId::Mpeg1Video || codec == CodecId::Mpeg2Video) rates = MpegFrameRates;
    if (!rates.empty()) {
        const Rational* chosen = nullptr;
        double best = 0, previous = 0;
        for (const Rational& entry : rates) {
            if (entry.den <= 0 || entry.num <= 0) break;
            const double entryRate = double(entry.num) / entry.den;
            // Lists are in rising order; one that falls has ended.
            if (chosen && entryRate < previous) break;
            if (entry.num == timeBase.den && entry.den == timeBase.num) {
                chosen = &entry;
                break;
            }
            const double distance = std::fabs(entryRate - rate);
            if (!chosen || distance < best) {
                chosen = &entry;
                best = distance;
            }
            previous = entryRate;
        }
        if (chosen) timeBase = {chosen->den, chosen->num};
    }
    if (timeBase.den == 0) timeBase.den = 1;
    return timeBase;
}

}  // namespace vesk
