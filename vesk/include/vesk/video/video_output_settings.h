#pragma once

#include <cstdint>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/video/encode_session.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/frame_filters.h"

namespace vesk {

/// How the sound of a film is to be encoded.
struct AudioQuality {
    bool qualityMode = true;  ///< Encode for the level; otherwise for the bit rate.
    int32_t level = 3;        ///< 0 lowest to 4 highest.
    int32_t kbps = 192;
    /// Kept with the record and passed on as they are.
    int32_t carried = 0;
    uint8_t carriedFlag = 0;
};

/// The codec choices for one output: its type, taken from the file name, and the section of choices that the type's
/// writer reads. Construction gives every section its built values, then SetOutputTypeDefaults those of the type.
struct VideoOutputSettings {
    /// The values of the picture block that the writers do not read, kept with it.
    struct PictureCarried {
        bool flag1 = true;
        bool flag2 = true;
        double value = 0.0;
        uint8_t bytes[2] = {};
    };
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
        int32_t route = 0;          ///< 0: our encoders, 1: a DirectShow compressor, 2: the DV encoder.
        int32_t pipelineCodec = 2;  ///< With our encoders: 0 MPEG-4 part 2, 1 HuffYUV, 2 H.264.
        EncodingQuality h264{.kbps = 8192};
        EncodingQuality mpeg4{.kbps = 8192};
        int32_t audioKbps = 192;
        int32_t sampleRate = 44'100;
        uint8_t channels = 2;
        /// With a DirectShow compressor: the display name of its moniker, and the format file of the sound.
        WideString compressor;
        WideString waveFormatFile;
        /// With the DV encoder: the television system (0 PAL, 1 NTSC) and the sound.
        int32_t dvSystem = 0;
        int32_t dvSampleRate = 48'000;
        uint8_t dvChannels = 2;
    };
    /// MPEG program streams: MPEG-1 in a system stream, MPEG-2 as DVD video.
    struct Mpg {
        CodecId video = CodecId::Mpeg2Video;
        int32_t kbps = 4000;
        int32_t maxKbps = 9000;
        int32_t audioKbps = 128;
        int32_t sampleRate = 48'000;
    };
    /// Films for telephones: H.263 at one of its picture sizes, or MPEG-4 part 2.
    struct ThreeGp {
        CodecId video = CodecId::H263;
        bool h263BitRate = false;  ///< H.263 for the bit rates below; otherwise for a rate from the picture size.
        EncodingQuality mpeg4{.kbps = 1024};
        int32_t h263Kbps = 128;
        int32_t h263MaxKbps = 256;
        int32_t h263Width = 704;
        int32_t h263Height = 576;
        CodecId audio = CodecId::AmrNb;
        int32_t audioBitRate = 10'200;  ///< bit/s for AMR, whose modes are named so; kbit/s for the others.
    };
    struct Dv {
        bool pal = false;   ///< 720 x 576 at 25 frames a second; otherwise 720 x 480 at 29.97.
        bool wide = false;  ///< Shown at 16:9; otherwise 4:3.
    };
    /// The compressor and sound format of an Xvid film through DirectShow, kept in the settings section too.
    struct XvidDirectShow {
        WideString compressor;
        WideString waveFormatFile;
    };
    /// Two values of the handheld console's films, which no writer here reads.
    struct Dpg {
        int32_t first = 256;
        int32_t second = 512;
    };
    /// The type that no extension names: H.264 and AAC at a low rate.
    struct Unlisted {
        CodecId video = CodecId::H264;
        CodecId audio = CodecId::Aac;
        int32_t sampleRate = 22'050;
    };
    /// DivX and Xvid: MPEG-4 part 2 in AVI for a player profile.
    struct PlayerProfile {
        int32_t preset = 1;  ///< Row of the profiles of DivxPreset or XvidPreset.
        int32_t audioKbps = 192;
    };
    struct Amv {
        int32_t width = 128;
        int32_t height = 128;
        int32_t frameRate = 16;
    };
    /// Recorder transport streams.
    struct M2ts {
        bool bluray = true;
        EncodingQuality h264{.kbps = 20'000};
        bool wide = true;  ///< 16:9.
        CodecId video = CodecId::H264;
        CodecId audio = CodecId::PcmBluray;
        /// The stream's own path, which names its clip information; empty for the output's.
        WideString streamPath;
        int32_t carried = 5;
        int64_t startMs = 0;
    };
    /// Windows Media files, written through the system's runtime.
    struct Wmv {
        int32_t carried = 0;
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
    PictureSettings picture{.setRate = true, .width = 768, .height = 576, .frameRate = 25.0};
    PictureCarried pictureCarried;
    General general;
    Avi avi;
    Mpg mpg;
    ThreeGp threeGp;
    Dv dv;
    PlayerProfile divx;
    XvidDirectShow xvidDirectShow;
    PlayerProfile xvid;
    Dpg dpg;
    Amv amv;
    M2ts m2ts;
    Unlisted unlisted;
    Wmv wmv;
    Mp4Flags mp4;
    Mp4Flags m4v;
    /// The settings section whose values the defaults write and whose name the format files take.
    WideString section = L"VideoOutput";
    int32_t carried = 0;
};

/// Gives the picture block, the general section where the type uses it, and the type's own section the values that
/// the type starts from. An Xvid output also empties its compressor setting and writes the default sound format to
/// its format file. Nothing happens while the section has no name.
void SetOutputTypeDefaults(VideoOutputSettings& settings);

/// The media subtype of the section's video codec, whose first four bytes are its four characters; the null
/// identifier for a codec it does not know.
GUID WindowsMediaVideoSubtype(const VideoOutputSettings::Wmv& wmv);

/// A player profile of DivX or Xvid: the largest picture and rate it plays, and the bit rates that fit it.
struct PlayerPreset {
    const wchar_t* key;
    const wchar_t* name;
    int32_t maxWidth;
    int32_t maxHeight;
    double frameRate;
    int32_t kbps;
    int32_t maxKbps;
    int32_t bufferKbits;
    int32_t carried;  ///< Kept with the profile; the writers do not read it.
};
/// The profiles by index 0 to 3; null for any other.
const PlayerPreset* DivxPreset(int32_t index);
const PlayerPreset* XvidPreset(int32_t index);
/// The profile that a DivX or Xvid output is written for; null for other outputs.
const PlayerPreset* PlayerPresetOf(const VideoOutputSettings& settings);
/// Fits a picture into the profile's largest one, keeping its proportions with even sides, and lowers a rate above
/// the profile's. True when the size changed.
bool FitToPreset(const PlayerPreset& preset, int32_t& width, int32_t& height, double& frameRate);
/// For DivX and Xvid: fits the frames to the profile of the section's preset and records in the picture block whether
/// their size changed, and to what. Other outputs, and a preset that does not exist, change nothing.
void ApplyPresetLimits(VideoOutputSettings& settings, VideoFormat& frames);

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
/// What our encoders and writers are to make of the settings. False for the types that nothing here writes; an AVI
/// through DirectShow is described, with no codecs.
[[nodiscard]] bool DescribeOutputCodecs(const VideoOutputSettings& settings, SessionCodecs& codecs);

/// What EnsureEncoderComponents is asked to make ready.
namespace EncoderNeeds {
constexpr uint32_t Video = 1;
constexpr uint32_t Audio = 2;
constexpr uint32_t Ffmpeg = 4;
}  // namespace EncoderNeeds
enum class ComponentsReady : int32_t { Ready = 0, Cancelled = 1, Failed = 2 };
/// Installs, through the task, the encoder programs and the FFmpeg component that the output's codecs need. Stops
/// at the first that cannot be had.
[[nodiscard]] ComponentsReady EnsureEncoderComponents(TaskContext& task, const VideoOutputSettings& settings,
                                                      uint32_t needs);

/// The quality choice of the export dialog: 0 high, 1 medium, 2 low. It changes only how well the pictures are
/// encoded, not their size; another value changes nothing, except for Windows Media, which then gets the high one.
void ApplyResolutionToOutputSettings(VideoOutputSettings& settings, int32_t choice);

/// Integer helpers shared by the film writers.
/// Euclid's algorithm: the remainder of a by b until b is 0, giving the last a (so a when b is 0).
int32_t GreatestCommonDivisor(int32_t a, int32_t b);
/// Divides both terms by their greatest common divisor; a pair whose divisor is 0 stays as it is.
void ReduceRatio(int32_t& first, int32_t& second);
/// b x c / d in 64 bits, truncated and taken as a 32-bit value, 0 when that is not above 0; the fallback when c or d
/// is 0.
int32_t MulDivClamped(int32_t fallback, int32_t b, int32_t c, int32_t d);

}  // namespace vesk
