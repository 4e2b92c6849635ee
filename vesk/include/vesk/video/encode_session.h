#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/video/audio_encoder.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/muxer.h"
#include "vesk/video/output_file_stream.h"
#include "vesk/video/video_encoder.h"
#include "vesk/video/video_format.h"

namespace vesk {

/// The output format, from the file name's extension. Stored in settings.
enum class VideoOutputType : int32_t {
    Unknown = -1,
    Avi = 0,
    Wmv = 1,
    Mpg = 2,
    ThreeGp = 3,
    Mp4 = 4,
    Mov = 5,
    Flv = 6,
    Reserved = 7,  ///< Named by no extension, and written by nothing.
    Dpg = 8,
    Swf = 9,
    Rm = 10,
    Gif = 11,
    Dv = 12,
    M2ts = 13,
    Unlisted = 14,  ///< Named by no extension; described by its own section.
    Mkv = 15,
    Ogv = 16,
    Webm = 17,
    M4v = 18,
    Divx = 19,
    Xvid = 20,
    Amv = 21,
    Apng = 22,
};

/// Which of our container writers a session fills.
enum class MuxerKind : int32_t { None = -1, Avi = 0, Mp4 = 1, Ffmpeg = 2, TransportStream = 3 };

/// What a session needs of the output settings: the type and the codecs with their quality.
struct SessionCodecs {
    VideoOutputType type = VideoOutputType::Mp4;
    CodecId video = CodecId::H264;
    CodecId audio = CodecId::Aac;
    EncodingQuality videoQuality;
    int32_t audioKbps = 192;    ///< Of a stereo stream; other channel counts scale it.
    int32_t sampleRate = 0;     ///< 0: that of the sound.
    int32_t channels = 0;       ///< 0: that of the sound.
    int32_t maxChannels = 0;    ///< 0: no limit.
    bool globalHeaders = true;  ///< The container keeps the codec configuration in its header.
    /// Windows Media: the quality (0 to 100) and the bit rates of the pictures and the sound, in bit/s.
    int32_t quality = 0;
    int32_t videoBitRate = 0;
    int32_t audioBitRate = 0;
    bool ipod = false;  ///< MP4 for old players: the baseline profile.
    bool psp = false;   ///< MP4 for the handheld console's player.
    /// AVI: the codec chosen for our own encoders is H.264, whichever route the section takes.
    bool aviPipelineH264 = false;
    int64_t startMs = 0;  ///< Where the clock of a transport stream begins.
    bool bluray = false;  ///< A transport stream in the recorders' form: the settings' flag for it.
    bool wide = false;    ///< A transport stream's clip information declares 16:9 pictures; otherwise 4:3.
    bool multithreading = true;
};

/// Writes one film with our own encoders and container writers. The owner adds the video and the sound, writes frames
/// and samples as they come, and ends with Finish. Until Finish has succeeded the film lies in a temporary file beside
/// the target; an older file of the target's name is replaced only then, and a session ended any other way (a
/// failure, a cancel, destruction) leaves nothing behind.
class EncodeSession {
public:
    /// Stream results besides an index.
    static constexpr int StreamFailed = -1;
    static constexpr int EncoderMissing = -2;  ///< The H.264 encoder component could not run.

    /// The task's cancellation ends every wait on an encoder program.
    EncodeSession(const SessionCodecs& codecs, WideString path, TaskContext* task = nullptr);
    EncodeSession(const EncodeSession&) = delete;
    EncodeSession& operator=(const EncodeSession&) = delete;
    ~EncodeSession();

    static MuxerKind ChooseMuxer(const SessionCodecs& codecs);
    /// True when our own writers, or FFmpeg's muxers, can write this output.
    static bool SupportsOutput(const SessionCodecs& codecs) { return ChooseMuxer(codecs) != MuxerKind::None; }
    /// Whether the opener makes sure of the FFmpeg component ("ffmpeg23") first: for every output but the MP4 and
    /// QuickTime films of our own writer and the AVI films with H.264.
    static bool NeedsFfmpegComponent(const SessionCodecs& codecs);
    /// FFmpeg's name of the container, for the outputs that its muxers write; null for the others.
    static const char* FfmpegFormatName(const SessionCodecs& codecs);

    bool IsOpen() const { return muxer_ != nullptr; }
    MuxerKind Kind() const { return kind_; }
    /// The system's code for why the film's file could not be made, written or put in the target's place;
    /// ERROR_SUCCESS while nothing went wrong with it. A failure of writing is told through the task as it happens.
    DWORD FileError() const { return fileError_ != ERROR_SUCCESS ? fileError_ : file_.Error(); }

    /// The video stream's index, StreamFailed or EncoderMissing. Frames must then come in VideoFormat().
    int AddVideo(const VideoFormat& format);
    const VideoFormat& Format() const { return format_; }
    /// The threads that the video encoder was given, worked out on the picture size as it was asked for.
    int32_t EncoderThreadCount() const { return encoderThreads_; }
    /// The audio stream's index or StreamFailed. Samples must then come at SampleRate() with Channels().
    int AddAudio(int32_t sampleRate, int32_t channels);
    int32_t SampleRate() const { return sampleRate_; }
    int32_t Channels() const { return channels_; }
    int32_t AudioKbps() const { return audioKbps_; }

    /// Writes the start of the file once the streams are added; no stream can be added after it. The first frame or
    /// block of sound does it when nothing did before. False, without a word to the task, when the muxer refuses.
    [[nodiscard]] bool Begin();
    /// A frame in any RGB or YUV format of the stream's size.
    [[nodiscard]] bool WriteVideoFrame(const VideoFrame& frame);
    [[nodiscard]] bool WriteAudio(std::span<const float> interleaved, int32_t frames);
    /// The length of the film, for containers that record it.
    void SetDuration(int64_t ms);
    /// Drains both encoders, completes the file and puts it in the target's place. True only when every encoder
    /// ended well and every byte reached the disk; otherwise nothing is left.
    [[nodiscard]] bool Finish();

    /// Thread count for the encoder: the processors, halved for pictures of 3840 x 2160 and more.
    static int32_t EncoderThreads(bool multithreading, int32_t width, int32_t height, int32_t processors);
    /// The bit rate of the audio stream (kbit/s), from the stereo rate.
    static int32_t AudioBitRate(CodecId codec, int32_t stereoKbps, int32_t sampleRate, int32_t channels);

private:
    /// The container writer of the chosen kind; none for a transport stream, which waits for the video's rate.
    std::unique_ptr<Muxer> MakeMuxer();
    /// Windows Media through the system's encoders; the stream's index or StreamFailed.
    int AddWindowsMediaVideo();
    int AddWindowsMediaAudio(int32_t rate, int32_t channels);
    bool Drain(VideoEncoder& encoder);
    bool Drain(AudioEncoder& encoder);
    void DropEncoders();
    void CountOpenStream();
    /// Always false. A file that cannot be written is explained to the user, once.
    bool Fail();
    void Abandon();
    /// Moves the finished film, and a transport stream's clip information, to their places; false and nothing of
    /// the user's changed when that fails.
    bool PutInPlace();

    SessionCodecs codecs_;
    WideString path_;
    WideString temporaryPath_;
    WideString temporaryClipPath_;  ///< Where a transport stream's clip information is written until it is in place.
    TaskContext* task_;
    MuxerKind kind_;
    OutputFileStream file_;
    std::unique_ptr<Muxer> muxer_;
    std::unique_ptr<VideoEncoder> video_;
    std::unique_ptr<AudioEncoder> audio_;
    VideoFormat format_;
    /// The planes of the picture being encoded, kept from one frame to the next.
    VideoFrame planes_;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
    int32_t audioKbps_ = 0;
    int32_t encoderThreads_ = 1;
    int32_t openStreams_ = 0;  ///< Streams counted among the library's open codecs.
    bool started_ = false;
    bool begun_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool explained_ = false;
    /// Samples to take off the sound's packet times, and of silence to encode before the first sound.
    int64_t leadingSilence_ = 0;
    DWORD fileError_ = ERROR_SUCCESS;
};

}  // namespace vesk
