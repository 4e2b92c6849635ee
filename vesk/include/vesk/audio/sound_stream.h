#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "vesk/core/memory.h"

namespace vesk {

// Audio is pulled in blocks of interleaved floats, full scale being -1 to +1. A frame is one sample of each channel;
// positions and lengths count frames.

/// No caller asks for more in one read, so a stream can size its buffers once.
constexpr int MaxBlockFrames = 8192;
constexpr int DefaultSampleRate = 44'100;
constexpr int MaxChannels = 255;
constexpr int32_t EndlessLength = std::numeric_limits<int32_t>::max();
/// The scale of a stream that promises nothing.
constexpr float UnknownScale = 16.0F;
/// The largest value that a 16-bit sample can reach.
constexpr float FullScale = 0.9999695F;

/// The numbers appear in messages to the user.
enum class StreamStatus : uint8_t {
    Good = 0,
    Nothing = 1,
    BadInput = 2,
    BadFormat = 3,
    CannotRead = 4,
    NoDecoder = 5,
    Encrypted = 6,
    RefusedCompression = 7,
    RangeOutsideSource = 8,
    NoMemory = 9,
    EmptyRange = 10,
    NoCacheInfo = 19,
    PluginFailed = 20,
};

/// A question about timing that travels down a chain of streams.
enum class StreamControl {
    /// Correct the value, an offset, by the frames that each stage holds back.
    CorrectForHeldFrames,
    /// The number of frames by which the output lags the input.
    GetLatency,
    /// Bring the value, a position that has just been played, into the loop region.
    WrapPlayedPosition,
    /// Turn the value, a count of output frames from the read position, into a difference of position.
    MapOffset,
    /// True from a stream whose end must not end a mix.
    IsIgnoredForEnd,
    /// 1 from a file reader that met damage and went on: a stretch of the file plays as silence of its length.
    WasDamaged,
};

/// A source of sound. One thread at a time drives a chain of streams.
class SoundStream {
public:
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;
    virtual ~SoundStream() = default;

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    /// An upper bound of the absolute value of every sample.
    float Scale() const { return scale_; }
    /// A chain is only as good as its sources: one that fails while it is read shows here.
    virtual StreamStatus Status() const { return status_; }
    bool IsGood() const { return Status() == StreamStatus::Good; }
    size_t SampleCount(int frames) const { return static_cast<size_t>(frames) * static_cast<size_t>(channels_); }

    /// Always fills the whole block, with zeros where there is no sound, and moves on by `frames`.
    virtual void Read(float* buffer, int frames) = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetLength() = 0;
    /// A stream that cannot seek ignores it.
    virtual void Seek(int32_t /*frame*/) {}
    /// False, with the value untouched, when no stream of the chain knows the question.
    virtual bool Control(StreamControl /*kind*/, int32_t& /*value*/) { return false; }
    /// True while the source is still growing; the length is then what is there so far.
    virtual bool IsLengthUnknown() { return false; }
    /// Gives a growing source time to grow.
    virtual void Wait(int milliseconds);

    /// Reads any number of frames, in blocks.
    void ReadAll(std::span<float> samples);
    /// Length minus position; negative beyond the end.
    int64_t FramesLeft() { return int64_t{GetLength()} - GetPosition(); }

protected:
    /// An impossible rate or channel count is replaced, and gives the status BadFormat.
    SoundStream(int sampleRate, int channels, float scale = UnknownScale);

    void SetStatus(StreamStatus status) { status_ = status; }
    /// Writes silence, and answers the place after it.
    float* FillSilence(float* buffer, int frames) const;

private:
    int sampleRate_;
    int channels_;
    float scale_;
    StreamStatus status_ = StreamStatus::Good;
};

/// Shares a stream, and is never empty: by default it holds the silent stream.
class SoundStreamRef {
public:
    SoundStreamRef();
    template <std::derived_from<SoundStream> Stream>
    SoundStreamRef(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {
        if (!stream_) Reset();
    }
    // Moving would leave an empty one behind.
    SoundStreamRef(const SoundStreamRef&) = default;
    SoundStreamRef& operator=(const SoundStreamRef&) = default;

    void Reset() { *this = SoundStreamRef(); }
    SoundStream& operator*() const { return *stream_; }
    SoundStream* operator->() const { return stream_.get(); }
    bool operator==(const SoundStreamRef&) const = default;

private:
    std::shared_ptr<SoundStream> stream_;
};

/// A stream over one input, to which it passes everything it does not handle.
class SoundFilter : public SoundStream {
public:
    StreamStatus Status() const override;
    int32_t GetPosition() override { return input_->GetPosition(); }
    int32_t GetLength() override { return input_->GetLength(); }
    void Seek(int32_t frame) override { input_->Seek(frame); }
    bool Control(StreamControl kind, int32_t& value) override { return input_->Control(kind, value); }
    bool IsLengthUnknown() override { return input_->IsLengthUnknown(); }
    void Wait(int milliseconds) override;

protected:
    explicit SoundFilter(const SoundStreamRef& input)
        : SoundFilter(input, InputRate(input), input->Channels(), input->Scale()) {}
    SoundFilter(const SoundStreamRef& input, int sampleRate, int channels, float scale)
        : SoundStream(sampleRate, channels, scale), input_(input) {}

    /// The input's rate; a missing input, which the silent stream stands for, gives the common rate.
    static int InputRate(const SoundStreamRef& input);
    SoundStream& Input() const { return *input_; }
    /// Room for the largest block of the input.
    std::vector<float> NewInputBlock() const { return std::vector<float>(input_->SampleCount(MaxBlockFrames)); }

private:
    SoundStreamRef input_;
};

/// A stream that makes its own sound, and so keeps its own position and length.
class SoundSource : public SoundStream {
public:
    void Read(float* buffer, int frames) final;
    int32_t GetPosition() override { return position_; }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override { position_ = frame; }
    /// Answers StreamControl::WasDamaged.
    bool Control(StreamControl kind, int32_t& value) override;

protected:
    SoundSource(int sampleRate, int channels, float scale, int32_t length)
        : SoundStream(sampleRate, channels, scale), length_(length) {}

    /// For a reader that went on past damage in its file.
    void MarkDamaged() { damaged_ = true; }

    /// Writes the frames from `position` on over silence. Called only on a good stream, from frame 0 on.
    virtual void Render(float* buffer, int32_t position, int frames) = 0;
    void SetLength(int32_t length) { length_ = length; }

private:
    int32_t position_ = 0;
    int32_t length_;
    bool damaged_ = false;
};

/// The one stream that stands for no stream: mono, 11,025 Hz, empty, with the status Nothing.
SoundStreamRef GetSilentStream();
/// Like the silent stream, but saying why there is no sound.
SoundStreamRef MakeStatusStream(StreamStatus status);
/// The stream that `make` builds, or the silent stream when `bytes` or the stream cannot be had; that is reported.
template <typename Make>
SoundStreamRef MakeOrSilence(uint64_t bytes, Make make) {
    if (MayAllocate(bytes)) {
        try {
            return make();
        } catch (const std::bad_alloc&) {
        }
    }
    ReportAllocationFailure();
    return GetSilentStream();
}

/// A good stereo stream of zeros.
SoundStreamRef MakeSilenceStream(int32_t milliseconds, int sampleRate);

/// True when a file reader of the chain met damage while it was read and went on past it.
inline bool HasMetDamage(SoundStream& stream) {
    int32_t damaged = 0;
    return stream.Control(StreamControl::WasDamaged, damaged) && damaged != 0;
}

/// Brings a count of frames within what a position can hold.
int32_t ClampFrames(int64_t frames);
/// Both truncate, and answer 0 for a rate below 1.
int32_t MillisecondsToSamples(int32_t milliseconds, int sampleRate);
int32_t SamplesToMilliseconds(int32_t frames, int sampleRate);

}  // namespace vesk
