#pragma once

#include <cstdint>

#include "vesk/core/strings.h"
#include "vesk/video/encode_session.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/frame_filters.h"

namespace vesk {

/// How the sound of a film is to be encoded.
struct AudioQuality {
    bool qualityMode = true;  ///< Encode for the level; otherwise for the bit rate.
    int32_t level = 3;        ///< 0 lowest to 4 highest.
    int32_t kbps = 192;
};

/// The codec choices for one output: its type, taken from the file name, and the section of choices that the type's
/// writer reads. Each section starts from the type's defaults.
struct VideoOutputSettings {
    /// MP4, QuickTime, Matroska and the other outputs of FFmpeg's muxers.
    struct General {
        CodecId video = CodecId::H264;
        EncodingQuality videoQuality{.kbps = 1024, .carried1 = 5000};
        CodecId audio = CodecId::Aac;
        AudioQuality audioQuality;
        bool keepSourceChannels = true;
        uint8_t maxChannels = 2;  ///< When the source's channels are not kept.
    };
    struct Avi {
        int32_t route = 0;          ///< 0: our encoders.
        int32_t pipelineCodec = 2;  ///< 2: H.264.
        EncodingQuality h264{.kbps = 8192};
        int32_t audioKbps = 192;
        int32_t sampleRate = 44'100;
        uint8_t channels = 2;
    };
    /// Recorder transport streams.
    struct M2ts {
        bool bluray = true;
        EncodingQuality h264{.kbps = 20'000};
        bool wide = true;  ///< 16:9.
        CodecId video = CodecId::H264;
        CodecId audio = CodecId::PcmBluray;
        int64_t startMs = 0;
    };
    /// Windows Media files, written through the system's runtime.
    struct Wmv {
        int32_t videoCodec = 0;       ///< 0 WMV2, 1 WMV3, 2 MSS2; WMV3 by default where the runtime makes version 9.
        int32_t bitRate = 8'192'000;  ///< bit/s.
        uint32_t audioCodec = 0;      ///< As the runtime lists its sound codecs.
        uint32_t audioFormat = 0;
        bool liveSource = false;
        int32_t quality = 90;  ///< 0 to 100.
        /// The runtime's file name.
        WideString runtime = L"wmvcore.dll";
    };
    struct Mp4Flags {
        bool psp = false;
        bool ipod = false;
    };

    explicit VideoOutputSettings(VideoOutputType outputType = VideoOutputType::Mp4);

    VideoOutputType type;
    /// The frame size and rate that the output is to have instead of the source's.
    PictureSettings picture;
    General general;
    Avi avi;
    M2ts m2ts;
    Wmv wmv;
    Mp4Flags mp4;
    Mp4Flags m4v;
};

/// By the extension behind the last dot of the name, as written: ".MP4" is not ".mp4". Unknown when not a video type.
VideoOutputType OutputTypeFromExtension(const WideString& path);
/// True for the types whose choices are in the general section.
bool UsesGeneralSection(VideoOutputType type);
/// The bit rate of a stereo stream (kbit/s) that an audio quality stands for.
int32_t AudioQualityKbps(const AudioQuality& quality);
/// True when the output must have frames exactly one frame duration apart.
bool ForcesConstantRate(const VideoOutputSettings& settings);
/// True when the output's codec and container can carry frames that are further apart than one frame duration.
bool MayKeepVariableRate(const VideoOutputSettings& settings);
/// What our encoders and writers are to make of the settings.
SessionCodecs DescribeOutputCodecs(const VideoOutputSettings& settings);

/// The quality choice of the export dialog: 0 high, 1 medium, 2 low. It changes only how well the pictures are
/// encoded, not their size; another value changes nothing.
void ApplyResolutionChoice(VideoOutputSettings& settings, int32_t choice);

}  // namespace vesk
