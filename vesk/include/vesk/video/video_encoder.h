#pragma once

#include <cstdint>

#include "vesk/image/image_info.h"
#include "vesk/video/encoder_process.h"
#include "vesk/video/encoding_quality.h"
#include "vesk/video/muxer.h"
#include "vesk/video/video_frame.h"

namespace vesk {

/// Compresses pictures for a container writer. The writer hands each frame to EncodeFrame, takes what GetPacket gives
/// after each, and at the end calls Flush and GetPacket until it gives false.
class VideoEncoder {
public:
    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    virtual ~VideoEncoder() = default;

    [[nodiscard]] virtual bool EncodeFrame(const VideoFrame& frame) = 0;
    /// No more frames will come; the pictures still held come out of GetPacket.
    [[nodiscard]] virtual bool Flush() = 0;
    /// True when a compressed packet was handed out.
    [[nodiscard]] virtual bool GetPacket(EncodedPacket& packet) = 0;
    /// False once the encoder failed; a writer whose encoder failed has failed.
    virtual bool IsWorking() const = 0;
};

/// What the container writer asks of the H.264 encoder program.
struct H264EncoderOptions {
    bool globalHeaders = false;  ///< The parameter sets come once, from StreamHeaders, and not in the stream.
    int32_t threads = 0;         ///< 0: one per processor.
    bool bluray = false;         ///< A stream that disc players take, for recorder transport streams.
    bool delimiters = false;     ///< Access-unit delimiters and decoder timing.
    /// 66 baseline (no B-frames: packets in presentation order), 77 main, 100 high; 0 the encoder's choice.
    int32_t profile = 0;
};

/// H.264 through the encoder program of the component "x264enc5", which reads the pictures from a file that both map.
/// Times are milliseconds.
class H264ProcessEncoder final : public VideoEncoder {
public:
    static constexpr uint32_t Marker = 0x12345;
    /// The most stream-header bytes that the program may announce.
    static constexpr uint32_t MaxHeaderBytes = 1 << 20;

    /// Starts the program; IsWorking tells whether that worked. The task's cancellation ends every wait.
    H264ProcessEncoder(const ImageInfo& format, const EncodingQuality& quality, const H264EncoderOptions& options,
                       TaskContext* task = nullptr);
    ~H264ProcessEncoder() override;

    bool EncodeFrame(const VideoFrame& frame) override;
    bool Flush() override;
    bool GetPacket(EncodedPacket& packet) override;
    bool IsWorking() const override { return working_; }

    /// The parameter sets in Annex B form, when the options asked for global headers.
    ByteSpan StreamHeaders() const { return headers_; }
    /// The file through which the pictures go; empty once closed.
    const WideString& SharedFileName() const { return shared_.Name(); }

    /// The profile's name as the program takes it, empty for an unknown number.
    static const char* ProfileName(int32_t profile);
    /// Bytes of one picture of format 8 (Y, then U and V at half size each way); 0 when not that or too large.
    static uint32_t FrameBytes(const ImageInfo& format);

private:
    bool Start(const EncodingQuality& quality, const H264EncoderOptions& options);
    bool ReadPacketRecord(uint32_t limit, uint32_t packetOffset);
    void Fail();

    ImageInfo format_;
    EncoderProcess process_;
    SharedMemoryFile shared_;
    EncodedPacket pending_;
    bool hasPending_ = false;
    int64_t lastTime_ = INT64_MIN;
    bool flushing_ = false;
    bool working_ = false;
    ByteBuffer headers_;
};

}  // namespace vesk
