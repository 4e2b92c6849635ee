#pragma once

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "vesk/core/com.h"
#include "vesk/video/audio_encoder.h"
#include "vesk/video/video_encoder.h"
#include "vesk/video/video_format.h"

namespace vesk {

/// A media subtype: a FOURCC or sound format tag in the fixed frame of Media Foundation's identifiers.
constexpr GUID MediaSubtype(uint32_t code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr uint32_t MakeFourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

/// The system's Media Foundation functions, loaded by name; usable only from Windows 8 on.
struct MediaFoundationLibrary {
    bool loaded = false;
    decltype(&MFStartup) startup = nullptr;
    decltype(&MFTEnumEx) enumTransforms = nullptr;
    decltype(&MFCreateMediaType) createMediaType = nullptr;
    decltype(&MFCreateSample) createSample = nullptr;
    decltype(&MFCreateMemoryBuffer) createMemoryBuffer = nullptr;
    decltype(&MFInitAMMediaTypeFromMFMediaType) initAmMediaType = nullptr;

    /// The process's table, loaded on first use and never again.
    static const MediaFoundationLibrary& Instance();
    /// A table loaded now, on a system that is (or is not) Windows 8 or later; a failed load frees what it loaded.
    static MediaFoundationLibrary Load(bool windows8OrLater);
};

/// Makes the encoder transform for an output subtype: a Windows Media video or audio subtype. Null when there is
/// none; the caller owns the reference.
using TransformFactory = std::function<ComPtr<IMFTransform>(const GUID& subtype)>;
/// The system's: the first video encoder that Media Foundation lists for the subtype, or the audio encoder class.
ComPtr<IMFTransform> CreateSystemEncoderTransform(const MediaFoundationLibrary& library, const GUID& subtype);

/// The part that the Windows Media encoders share: a transform whose input is handed in and whose compressed
/// samples are taken out. A transform that takes no more input is emptied and offered the input again.
class MfEncoderBase {
public:
    /// Packets waiting beyond this many mean the transform is broken.
    static constexpr size_t MaxWaitingPackets = 256;

    MfEncoderBase(const MediaFoundationLibrary& library, Rational packetTimeBase)
        : library_(library), timeBase_(packetTimeBase) {}
    MfEncoderBase(const MfEncoderBase&) = delete;
    MfEncoderBase& operator=(const MfEncoderBase&) = delete;

    /// A sample of one buffer of those bytes, stamped in 100-ns units; false when it could not be made or the
    /// transform refused it.
    [[nodiscard]] bool SubmitBytes(ByteSpan bytes, int64_t time, int64_t duration);
    /// Tells the transform that no more input comes.
    [[nodiscard]] bool Drain();
    /// The next compressed packet, waiting or from the transform.
    [[nodiscard]] bool NextPacket(EncodedPacket& packet);

protected:
    bool SubmitPlanes(std::span<const ByteSpan> rows, int64_t time);
    bool Submit(IMFSample& sample);
    bool TakeOutput(EncodedPacket& packet);

    const MediaFoundationLibrary& library_;
    ComPtr<IMFTransform> transform_;
    Rational timeBase_;
    std::deque<EncodedPacket> waiting_;
    bool failed_ = false;
};

/// Windows Media video (WMV2, WMV3 or MSS2) from pictures of format 8; packet times are milliseconds.
class MfWmvEncoder final : public VideoEncoder, private MfEncoderBase {
public:
    MfWmvEncoder(const VideoFormat& format, const GUID& subtype, int32_t averageBitRate, int32_t quality,
                 const MediaFoundationLibrary& library = MediaFoundationLibrary::Instance(),
                 TransformFactory factory = {});

    bool EncodeFrame(const VideoFrame& frame) override;
    bool Flush() override { return !failed_ && Drain(); }
    bool GetPacket(EncodedPacket& packet) override { return !failed_ && NextPacket(packet); }
    bool IsWorking() const override { return !failed_; }
    ByteBuffer CodecPrivateData() const { return privateData_; }
    uint32_t FourCc() const { return fourCc_; }

private:
    bool SetUp(const GUID& subtype, int32_t averageBitRate, int32_t quality, const TransformFactory& factory);

    VideoFormat format_;
    uint32_t fourCc_ = 0;
    ByteBuffer privateData_;
};

/// Windows Media Audio (WMA 8, WMA 9 or WMA Voice) from float samples; packet times count samples.
class WmaAudioEncoder final : public AudioEncoder, private MfEncoderBase {
public:
    WmaAudioEncoder(const GUID& subtype, int32_t sampleRate, int32_t channels, int32_t bitsPerSecond,
                    const MediaFoundationLibrary& library = MediaFoundationLibrary::Instance(),
                    TransformFactory factory = {});

    bool Encode(std::span<const float> interleaved, int32_t frames) override;
    bool Flush() override { return !failed_ && Drain(); }
    bool GetPacket(EncodedPacket& packet) override { return !failed_ && NextPacket(packet); }
    bool IsWorking() const override { return !failed_; }
    ByteBuffer CodecConfig() const override { return privateData_; }
    uint32_t BlockAlign() const { return blockAlign_; }
    /// Of the output type taken; 0 when it gives none.
    uint32_t BitsPerSample() const { return bitsPerSample_; }

private:
    bool SetUp(const GUID& subtype, const TransformFactory& factory);
    template <class Matches>
    bool SetFloatInput(const Matches& matches);

    int32_t sampleRate_;
    int32_t channels_;
    int32_t bitsPerSecond_;
    uint32_t blockAlign_ = 0;
    uint32_t bitsPerSample_ = 0;
    int64_t position_ = 0;  ///< 100-ns units.
    ByteBuffer privateData_;
};

}  // namespace vesk
