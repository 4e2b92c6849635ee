#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk/video/encoding_quality.h"
#include "vesk/video/muxer.h"
#include "vesk/video/pipe_encoder.h"

namespace vesk {

/// Compresses interleaved float samples for a container writer, which calls Encode as samples come and GetPacket
/// until false after each, then Flush and GetPacket until false. Packet times count samples at the sample rate.
class AudioEncoder {
public:
    AudioEncoder() = default;
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;
    virtual ~AudioEncoder() = default;

    [[nodiscard]] virtual bool Encode(std::span<const float> interleaved, int32_t frames) = 0;
    /// No more input; what is held comes out of GetPacket.
    [[nodiscard]] virtual bool Flush() = 0;
    /// True when a packet with data was delivered.
    [[nodiscard]] virtual bool GetPacket(EncodedPacket& packet) = 0;
    /// False once the encoder failed: a program missing, ended early or broken. After the last GetPacket it tells
    /// whether all the sound was encoded; a file whose encoder failed is not whole.
    virtual bool IsWorking() const = 0;
    /// For the container's header; empty when the format has none.
    virtual ByteBuffer CodecConfig() const { return {}; }
    /// The samples that a decoder puts before the first one encoded: the encoder's priming, and the decoder's own
    /// delay where players do not take it off. A container that can say so has the sound start after them.
    virtual int32_t DelaySamples() const { return 0; }
};

/// How an encoder program's packets are timed.
enum class PacketTiming {
    /// As a constant-bit-rate stream: a packet starts at the sample that the bytes delivered before it stand for.
    ByteRate,
    /// One frame of the encoder's frame length a packet, one after the other.
    Frames,
};

/// AAC, MP3 or speech through an encoder program, at a constant bit rate.
class PipeAudioEncoder final : public AudioEncoder {
public:
    /// The program sends one frame of `frameSamples` samples a packet.
    PipeAudioEncoder(std::unique_ptr<PipeEncoder> program, int32_t channels, int32_t sampleRate, int32_t kbps,
                     int32_t frameSamples, int32_t delaySamples, PacketTiming timing = PacketTiming::Frames);

    bool Encode(std::span<const float> interleaved, int32_t frames) override;
    bool Flush() override;
    bool GetPacket(EncodedPacket& packet) override;
    bool IsWorking() const override;
    ByteBuffer CodecConfig() const override { return config_; }
    int32_t DelaySamples() const override { return delaySamples_; }

private:
    std::unique_ptr<PipeEncoder> program_;
    int32_t channels_;
    int32_t sampleRate_;
    int64_t bytesPerSecond_;
    int32_t frameSamples_;
    int32_t delaySamples_;
    PacketTiming timing_;
    int64_t packets_ = 0;
    int64_t bytesDelivered_ = 0;
    bool finished_ = false;
    bool ended_ = false;
    bool failed_ = false;
    ByteBuffer config_;
    std::vector<int16_t> pcm_;
};

/// Raw AAC frames (the container keeps the configuration), or with ADTS headers for a stream that has no header.
/// The container writers' encoders time their packets by the bytes delivered.
std::unique_ptr<AudioEncoder> MakeAacAudioEncoder(int32_t channels, int32_t sampleRate, int32_t kbps, bool raw,
                                                  TaskContext* task = nullptr,
                                                  PacketTiming timing = PacketTiming::ByteRate);
std::unique_ptr<AudioEncoder> MakeMp3AudioEncoder(int32_t channels, int32_t sampleRate, int32_t kbps,
                                                  TaskContext* task = nullptr,
                                                  PacketTiming timing = PacketTiming::ByteRate);
/// The encoder program of a codec that FFmpeg's encoders may lack: AMR-NB ("amrenc2", 8 kHz mono at the mode for
/// `bitsPerSecond`) and MP3 ("mp3el2"); null for any other codec. Its packets follow one another frame by frame.
std::unique_ptr<AudioEncoder> MakeProgramAudioEncoder(CodecId codec, int32_t channels, int32_t sampleRate,
                                                      int64_t bitsPerSecond, TaskContext* task = nullptr);

/// A ring of 32-bit samples; one place stays free, so a ring of n holds n - 1.
class SampleRing {
public:
    explicit SampleRing(size_t capacity) : samples_(capacity) {}
    size_t Free() const { return (read_ + samples_.size() - write_ - 1) % samples_.size(); }
    size_t Waiting() const { return samples_.size() - 1 - Free(); }
    /// False, and nothing written, when there is not room for all.
    bool Write(std::span<const float> samples);
    /// Up to the span's size; the count taken.
    size_t Read(std::span<float> samples);

private:
    std::vector<float> samples_;
    size_t read_ = 0;
    size_t write_ = 0;
};

/// Each sample as 3 bytes of 24-bit big-endian PCM, rounded half away from zero; a sample beyond -1 to 1 is clipped.
/// The output holds 3 bytes a sample.
void FloatToPcm24BigEndian(std::span<const float> samples, uint8_t* output);

/// 24-bit linear PCM for recorder transport streams, in packets of 960 samples with a 4-byte header.
class LpcmAudioEncoder final : public AudioEncoder {
public:
    static constexpr size_t PacketSamples = 960;
    static constexpr size_t PayloadBytes = PacketSamples * 3;

    LpcmAudioEncoder() : ring_(384001) {}
    /// Only 48, 96 or 192 kHz, mono or stereo.
    [[nodiscard]] bool Configure(int32_t sampleRate, int32_t channels);

    bool Encode(std::span<const float> interleaved, int32_t frames) override;
    bool Flush() override;
    bool GetPacket(EncodedPacket& packet) override;
    bool IsWorking() const override { return configured_; }

private:
    SampleRing ring_;
    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
    int64_t bytesPerSecond_ = 0;
    int64_t delivered_ = 0;
    bool finished_ = false;
    bool header_ = false;  ///< Each packet starts with the 4-byte header.
    bool configured_ = false;
};

}  // namespace vesk
