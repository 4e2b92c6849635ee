#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/video/encode_session.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/frame_sink.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/video_format.h"
#include "vesk/video/video_output_settings.h"

struct AVCodec;
struct AVDictionary;

namespace vesk {

/// The codecs and their parameters for a film that FFmpeg's encoders and muxers write.
struct FfmpegCodecChoice {
    VideoOutputType type = VideoOutputType::Mp4;
    CodecId video = CodecId::None;
    CodecId audio = CodecId::None;
    bool qualityMode = false;  ///< Encode for `quality`; otherwise for the bit rates.
    int32_t quality = 0;       ///< The encoder's quality value (for H.264 the constant rate factor).
    int32_t videoKbps = 0;
    int32_t maxKbps = 0;
    int32_t audioKbps = 0;
    int32_t audioQuality = -1;  ///< The sound encoder's quality value; -1: encode for `audioKbps`.
    int32_t sampleRate = 0;     ///< 0: that of the sound.
    int32_t channels = 0;       ///< 0: that of the sound.
    int32_t maxChannels = 0;    ///< 0: no limit.
    int32_t forcedWidth = 0;    ///< With forcedHeight, the size of every picture, with square pixels; 0: the source's.
    int32_t forcedHeight = 0;
    int32_t threads = 0;  ///< 0: one per processor.
    /// The bit rates follow from the picture size, the frame rate and `quality` as a level.
    bool bitRateFromQuality = false;
    bool pal = false;       ///< DV: 720 x 576 at 25 frames a second; otherwise 720 x 480 at 29.97.
    bool wide = false;      ///< DV: shown at 16:9; otherwise 4:3.
    int32_t frameRate = 0;  ///< Frames a second that the output always has; 0: the source's.
    /// MP4 for the handheld console's player: 320 x 240 at 29.97, sound at 24 kHz, in its own flavour of the file.
    bool psp = false;
    bool ipod = false;  ///< MP4 for old players: 320 x 240, in their flavour of the file.
    /// DivX and Xvid: the player profile whose size, rate and buffer bound the stream.
    const PlayerPreset* preset = nullptr;

    /// The choice for the outputs that our session settings describe: quality mode where the codec has a quality
    /// table, else the bit rate.
    static FfmpegCodecChoice FromSession(const SessionCodecs& codecs);
    /// The choice for the outputs that only FFmpeg's encoders write, from their section of the settings.
    static FfmpegCodecChoice FromSettings(const VideoOutputSettings& settings);
};

/// True when the encoder pipeline gives the output to FfmpegWriter, because neither our container writers nor the
/// session's use of FFmpeg's muxers write its codecs: MPEG program streams, 3GP, DV, DivX, Xvid, AMV, AVI with
/// MPEG-4 part 2 or HuffYUV, and the outputs of the general section with a codec other than H.264 or, for MP4 and
/// QuickTime, a sound other than AAC or MP3. False for Windows Media, GIF and AVI through DirectShow.
bool IsFfmpegWriterOutput(const VideoOutputSettings& settings);

/// How the pictures of a film are stored: the coded size, the pixel shape and the clock of the encoder.
struct FfmpegPictureGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t aspectX = 1;
    int32_t aspectY = 1;
    Rational timeBase{1, 30};  ///< Seconds per tick; one tick is one frame.
};

/// The coded size and pixel shape for pictures of that size, shape and rate, for the container of the library's name
/// (some take only square pixels) and the codec (some take only even or aligned sizes).
FfmpegPictureGeometry FfmpegGeometryFor(const VideoFormat& format, CodecId codec, const char* containerName,
                                        int32_t forcedWidth = 0, int32_t forcedHeight = 0);

/// The frame rate that the codec can store: Flash video keeps at most 255 frames a second.
double FfmpegFrameRateFor(double frameRate, CodecId codec);

/// The encoder's clock for a frame rate: 1 / rate as a fraction, or the nearest of the rates that the encoder
/// takes (`rates`, each num/den frames a second) when it lists them.
Rational FfmpegTimeBaseFor(double frameRate, CodecId codec, std::span<const Rational> rates);

/// The sample formats that encoders take, with the numbers of the library's packed formats.
enum class EncoderSampleFormat : int32_t { Unsigned8 = 0, Signed16 = 1, Signed32 = 2, Float = 3 };
/// Bytes of one sample.
int32_t BytesPerEncoderSample(EncoderSampleFormat format);
/// Converts floats at full scale, clamped, into `target` (BytesPerEncoderSample each).
void ConvertFloatSamples(std::span<const float> samples, EncoderSampleFormat format, uint8_t* target);

/// Writes a film, with or without sound, through FFmpeg's encoders and muxers (the component "ffmpeg23"); AAC goes
/// to the encoder program first. The owner opens the file, adds the video and then the sound, writes the header,
/// then writes frames to the sink and samples to the sound writer, and ends with Finish. A writer that is destroyed
/// before Finish succeeded removes the file it wrote; so does a failed Finish.
class FfmpegWriter {
public:
    FfmpegWriter(const FfmpegCodecChoice& choice, TaskContext* task = nullptr);
    FfmpegWriter(const FfmpegWriter&) = delete;
    FfmpegWriter& operator=(const FfmpegWriter&) = delete;
    ~FfmpegWriter();

    /// Chooses the container from the file name and creates the file.
    [[nodiscard]] bool OpenFormat(const WideString& path);
    /// The sink for the frames, in the format it asks for; the failed sink when the encoder cannot be set up.
    FrameSinkRef AddVideoStream(const VideoFormat& format);
    /// The writer for the samples of that rate and channel count; empty when the sound cannot be encoded.
    SoundWriterRef AddAudioStream(int32_t sampleRate, int32_t channels);
    [[nodiscard]] bool WriteHeader();
    /// Drains the encoders and completes the file. True only when every frame and sample was encoded and every byte
    /// reached the file.
    [[nodiscard]] bool Finish();

    const char* ContainerName() const;
    const FfmpegPictureGeometry& Geometry() const;
    /// The sound as it is encoded.
    int32_t SampleRate() const;
    int32_t Channels() const;
    /// Bits a second that the picture encoder aims at; 0 where it encodes for a quality.
    int64_t VideoBitRate() const;
    /// kbit/s of the sound stream.
    int32_t AudioKbps() const;

    struct State;

private:
    /// Opens the encoder set up by AddVideoStream, with its options, and adds the stream of its pictures; the sink for
    /// the frames, in the format the encoder takes where ours has it.
    FrameSinkRef OpenVideoEncoder(const AVCodec& codec, AVDictionary* options, const VideoFormat& format);

    std::shared_ptr<State> state_;
};

}  // namespace vesk
