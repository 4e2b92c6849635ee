#pragma once

#include "vesk/core/strings.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/muxer.h"
#include "vesk/video/video_format.h"

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace vesk {

/// What a muxer may need to know of a video stream besides its format.
struct FfmpegVideoStreamDetails {
    int pixelFormat = 0;         ///< The library's number of the pictures' format; 0 is planar YUV 4:2:0.
    Rational timeBase{0, 0};     ///< Of the stream; 0/0: one frame, as FrameTimeBase gives it.
    uint32_t codecTag = 0;       ///< Four characters, first in the lowest byte; 0: the container's own.
    bool generateTimes = false;  ///< The container context fills in missing times and does not block.
};

/// Hands the encoders' packets to FFmpeg's muxers, for the containers that our own writers do not write (Matroska
/// among them). Every byte goes through the session's output stream. Video packets are H.264 in Annex B form with
/// its parameter sets as the configuration; audio packets raw AAC frames with their AudioSpecificConfig, or MP3.
class FfmpegMuxer final : public Muxer {
public:
    /// `formatName` is the library's, such as "matroska"; null or an unknown one makes every stream and Begin fail.
    /// `path` is the file's, which the library reads back where it rewrites the file ("mp4" moves its index to the
    /// front).
    FfmpegMuxer(OutputFileStream& file, const char* formatName, const WideString& path = {});
    ~FfmpegMuxer() override;

    /// The stream index (0 for the first stream added, 1 for the second), or -1; one video stream at most.
    int AddVideoStream(const VideoFormat& format, CodecId codec, ByteSpan config,
                       const FfmpegVideoStreamDetails& details = {});
    /// The stream index, or -1; one audio stream at most. `bitRate` in bit/s; `frameSamples` 0 where the blocks
    /// vary. `timeBase`: of the packets' times; {0, 0} for one sample. `blockAlign`: the bytes of one block, for
    /// codecs whose packets are whole blocks; 0 for the others.
    int AddAudioStream(CodecId codec, int32_t sampleRate, int32_t channels, int32_t bitRate, int32_t frameSamples,
                       ByteSpan config, Rational timeBase = {0, 0}, int32_t blockAlign = 0);

    /// The codec configuration (global header) of the stream, in place of any given before; before Begin. False
    /// without the stream or without room for the bytes.
    [[nodiscard]] bool SetVideoExtraData(ByteSpan config);
    [[nodiscard]] bool SetAudioExtraData(ByteSpan config);

    /// Whether the index goes in front of the pictures; at first only for the "mp4" formats. Before Begin.
    void SetFastStart(bool fastStart) { fastStart_ = fastStart; }
    /// Whether the library orders the packets of both streams by their times before they reach the file; at first
    /// only for "flv" and "asf", whose readers expect them so. The others are written in the order they come.
    void SetInterleaved(bool interleaved) { interleaved_ = interleaved; }
    /// Whether sound packets keep their own times. At first only in "asf": in every other format the library stamps
    /// each one itself from the samples before it, one frame of the stream a packet.
    void SetAudioTimesKept(bool kept) { audioTimesKept_ = kept; }

    [[nodiscard]] bool Begin() override;
    /// An empty packet is accepted and not written. A packet that the library refuses for anything but a failed
    /// write is dropped, and the call still succeeds; once a write failed, every call fails.
    [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int stream) override;
    [[nodiscard]] bool Finish() override;

    /// The library's output callbacks, on the OutputFileStream as `opaque`. A write answers its count, or -1 when not
    /// every byte reached the file, which then closes. A seek takes only a position from the start (the file's size is
    /// not told) and may go past the end, which a later write fills with zeros; it answers the position, or a
    /// negative code.
    static int IoWrite(void* opaque, const uint8_t* data, int size);
    static int64_t IoSeek(void* opaque, int64_t offset, int whence);

private:
    void ConfigureVideoCodec(AVStream& stream, const VideoFormat& format, int codecId,
                             const FfmpegVideoStreamDetails& details);
    void ConfigureAudioCodec(AVStream& stream, int codecId, int32_t sampleRate, int32_t channels, int32_t bitRate,
                             int32_t frameSamples, Rational timeBase, int32_t blockAlign);
    bool SetExtraData(bool video, ByteSpan config);
    AVStream* StreamOf(bool video) const;
    int Keep(AVStream* stream, bool video);
    bool OpenOutputIo();
    void CloseContext();

    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* streams_[2] = {};
    Rational timeBases_[2] = {};
    bool isVideo_[2] = {};
    int streamCount_ = 0;
    bool fastStart_ = false;
    bool interleaved_ = false;
    bool audioTimesKept_ = false;
    bool begun_ = false;
    bool failed_ = false;
};

}  // namespace vesk
