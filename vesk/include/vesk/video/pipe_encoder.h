#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "vesk/video/encoder_process.h"

namespace vesk {

/// A sound encoder program that reads 16-bit little-endian interleaved PCM on its standard input and writes packets on
/// its standard output, by default each a 32-bit little-endian length and that many bytes. A thread of its own
/// empties the program's output as it comes, so that writing input never waits on output that nobody reads.
class PipeEncoder {
public:
    static constexpr DWORD InputPipeSize = 1 << 20;
    static constexpr DWORD OutputPipeSize = 16 << 10;
    /// The largest packet a caller's buffer must hold; a length above it means the program is broken.
    static constexpr size_t MaxPacketBytes = 65536;
    /// A waiting read that has a packet's length gives up on the packet after this many looks of StallLookMs that
    /// found no new byte of it.
    static constexpr int StallLooks = 100;
    static constexpr DWORD StallLookMs = 100;

    PipeEncoder(const PipeEncoder&) = delete;
    PipeEncoder& operator=(const PipeEncoder&) = delete;
    virtual ~PipeEncoder();

    /// False when the program is missing or did not start.
    bool IsStarted() const { return started_; }
    /// Per channel.
    virtual int32_t SamplesPerFrame() const = 0;
    /// The codec configuration for the container's header; empty for formats without one.
    virtual ByteBuffer CodecConfig() const { return {}; }

    [[nodiscard]] bool WriteInput(ByteSpan pcm);
    /// The program then encodes what it holds, writes its last packets and ends.
    void Finish() { process_.CloseInput(); }
    /// One whole packet into the buffer, if one is there now: its length, else 0. An empty length is dropped, and
    /// this read then gives 0.
    size_t ReadPacket(std::span<uint8_t> buffer);
    /// Waits for one whole packet, passing over empty lengths: its length, or 0 once the program has ended with no
    /// more, failed, stalled within a packet or was cancelled.
    size_t ReadPacketWaiting(std::span<uint8_t> buffer);
    /// Set when the output broke off, a length was impossible, or the program gave up; every later read gives 0.
    bool HasFailed() const;
    /// True once the program has ended and every packet was read.
    bool IsFinished() const;
    /// After the last packet: whether the program ended by itself and said that all went well.
    bool EndedWell();

protected:
    /// Where the next packet lies in what the program wrote: the bytes before it, which are passed over, and its
    /// length; a length of 0 is no packet (with bytes to pass over, the search goes on after them).
    struct PacketPlace {
        size_t skip = 0;
        size_t length = 0;
        bool broken = false;   ///< The output cannot be read on.
        bool partial = false;  ///< The length is known and the packet's bytes are still coming.
    };

    PipeEncoder() = default;
    /// For the constructor of a program's encoder: starts it with its command line.
    void Start(std::wstring_view component, const WideString& arguments, TaskContext* task);
    /// Called with the lock held, once for each packet taken.
    virtual PacketPlace FindPacket(ByteSpan queued);

private:
    void ReadOutput();
    // With the lock held: a packet taken out of the queue, 0 when none is whole yet, or, unless `passEmpty`, when an
    // empty length was dropped.
    size_t TakePacket(std::span<uint8_t> buffer, bool passEmpty, bool* partial = nullptr);

    EncoderProcess process_;
    bool started_ = false;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    ByteBuffer queue_;  // What the program wrote and nobody has read yet.
    bool outputEnded_ = false;
    bool failed_ = false;
    std::thread reader_;
};

/// "aacenc3": AAC LC, with an ADTS header on each frame unless `raw`.
class AacPipeEncoder final : public PipeEncoder {
public:
    AacPipeEncoder(int32_t kbps, int32_t sampleRate, int32_t channels, bool raw, TaskContext* task = nullptr);
    int32_t SamplesPerFrame() const override { return 1024; }
    /// The two-byte AudioSpecificConfig.
    ByteBuffer CodecConfig() const override;

    static WideString Arguments(int32_t kbps, int32_t sampleRate, int32_t channels, bool raw);

private:
    int32_t sampleRate_;
    int32_t channels_;
};

/// "mp3el2": constant-rate MP3 without bit reservoir, one frame a packet.
class Mp3PipeEncoder final : public PipeEncoder {
public:
    Mp3PipeEncoder(int32_t sampleRate, int32_t channels, int32_t kbps, TaskContext* task = nullptr);
    int32_t SamplesPerFrame() const override { return sampleRate_ < 32000 ? 576 : 1152; }

    static WideString Arguments(int32_t sampleRate, int32_t channels, int32_t kbps);

private:
    int32_t sampleRate_;
};

/// "amrenc2": AMR narrow-band speech, 8 kHz mono, in the frames of one mode after the 6-byte file header.
class AmrPipeEncoder final : public PipeEncoder {
public:
    struct Mode {
        int32_t bitRate;  ///< bit/s.
        const wchar_t* name;
        size_t frameBytes;  ///< Of 20 ms, with the frame's header byte.
    };
    static constexpr size_t FileHeaderBytes = 6;

    explicit AmrPipeEncoder(int32_t bitRate, TaskContext* task = nullptr);
    int32_t SamplesPerFrame() const override { return 160; }
    /// The mode of that bit rate; 7,400 bit/s for a rate that is none of the modes'.
    static const Mode& ModeFor(int32_t bitRate);
    static WideString Arguments(int32_t bitRate);

private:
    PacketPlace FindPacket(ByteSpan queued) override;

    size_t frameBytes_;
    bool headerPassed_ = false;
};

/// The AAC sampling frequency index of a rate, by the ranges of the standard.
int32_t AacFrequencyIndex(int32_t sampleRate);
/// The AAC rate nearest to this one; on a tie the higher.
int32_t NearestAacSampleRate(int32_t sampleRate);
/// The AudioSpecificConfig of AAC LC at this rate and channel count.
ByteBuffer AacAudioSpecificConfig(int32_t sampleRate, int32_t channels);

}  // namespace vesk
