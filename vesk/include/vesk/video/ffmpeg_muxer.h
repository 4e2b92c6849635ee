#pragma once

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
    Rational timeBase{1, 1000};  ///< Of the packets' times.
    uint32_t codecTag = 0;       ///< Four characters, first in the lowest byte; 0: the container's own.
};

/// Hands the encoders' packets to FFmpeg's muxers, for the containers that our own writers do not write (Matroska
/// among them). Every byte goes through the session's output stream. Video packets are H.264 in Annex B form with
/// its parameter sets as the configuration; audio packets raw AAC frames with their AudioSpecificConfig, or MP3.
class FfmpegMuxer final : public Muxer {
public:
    /// `formatName` is the library's, such as "matroska"; an unknown one makes Begin fail.
    FfmpegMuxer(OutputFileStream& file, const char* formatName);
    ~FfmpegMuxer() override;

    /// The stream index, or -1.
    int AddVideoStream(const VideoFormat& format, CodecId codec, ByteSpan config,
                       const FfmpegVideoStreamDetails& details = {});
    /// `timeBase`: of the packets' times; {0, 0} for one sample. `blockAlign`: the bytes of one block, for codecs
    /// whose packets are whole blocks; 0 for the others.
    int AddAudioStream(CodecId codec, int32_t sampleRate, int32_t channels, int32_t kbps, int32_t frameSamples,
                       ByteSpan config, Rational timeBase = {0, 0}, int32_t blockAlign = 0);

    [[nodiscard]] bool Begin() override;
    [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int stream) override;
    [[nodiscard]] bool Finish() override;

private:
    static int IoWrite(void* opaque, const uint8_t* data, int size);
    static int64_t IoSeek(void* opaque, int64_t offset, int whence);
    bool SetConfig(AVStream* stream, ByteSpan config);
    void Release();

    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* streams_[2] = {};
    Rational timeBases_[2] = {};
    int streamCount_ = 0;
    bool begun_ = false;
    bool failed_ = false;
};

}  // namespace vesk
