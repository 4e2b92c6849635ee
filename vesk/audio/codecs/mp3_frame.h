#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vesk {

enum class MpegVersion : uint8_t { Mpeg25 = 0, Reserved = 1, Mpeg2 = 2, Mpeg1 = 3 };
enum class MpegChannelMode : uint8_t { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

/// The four bytes before every Layer III frame.
struct Mp3Header {
    static constexpr size_t Size = 4;

    MpegVersion version = MpegVersion::Mpeg1;
    bool hasCrc = false;
    int bitRateIndex = 0;
    int rateIndex = 0;
    bool padding = false;
    MpegChannelMode mode = MpegChannelMode::Stereo;
    int modeExtension = 0;

    /// Nothing for anything but a Layer III header of a known bit rate and sample rate.
    static std::optional<Mp3Header> Parse(std::span<const uint8_t> bytes);

    bool IsLowRate() const { return version != MpegVersion::Mpeg1; }
    int BitRate() const;
    int SampleRate() const;
    int Channels() const { return mode == MpegChannelMode::Mono ? 1 : 2; }
    int Granules() const { return IsLowRate() ? 1 : 2; }
    int SamplesPerFrame() const { return 576 * Granules(); }
    /// The whole frame, header included.
    int FrameBytes() const;
    int SideInfoBytes() const;
    /// Where the side information ends, from the frame's start.
    int MainDataStart() const { return static_cast<int>(Size) + (hasCrc ? 2 : 0) + SideInfoBytes(); }
    /// The same stream: version, sample rate and number of channels agree.
    bool Matches(const Mp3Header& other) const {
        return version == other.version && rateIndex == other.rateIndex && Channels() == other.Channels();
    }
};

struct Mp3DecoderState;

/// Decodes Layer III frames to integer samples at 2^19 to full scale, keeping what one frame hands to the next: the
/// bit reservoir, the overlap of the transforms and the history of the synthesis filter bank.
class Mp3FrameDecoder {
public:
    static constexpr int OutputBits = 19;

    enum class Result : uint8_t {
        Decoded,
        /// The frame's data begins in frames that were not seen; its own data is kept for the next.
        ReservoirShort,
        /// Its check word is wrong, or its data is what no encoder writes: it plays as silence.
        Damaged,
    };

    /// For a stream of one or two channels.
    explicit Mp3FrameDecoder(int channels);
    ~Mp3FrameDecoder();
    Mp3FrameDecoder(const Mp3FrameDecoder&) = delete;
    Mp3FrameDecoder& operator=(const Mp3FrameDecoder&) = delete;

    /// Forgets all that earlier frames left.
    void Reset();
    /// `frame` is the whole frame; `out` takes SamplesPerFrame() interleaved frames of the stream's channels. When the
    /// frame cannot be decoded, `out` holds zeros.
    Result Decode(const Mp3Header& header, std::span<const uint8_t> frame, int32_t* out);

private:
    /// Adds the frame's main data to the reservoir, and answers where the frame's data begins in it; nothing when
    /// that lies before what is held.
    std::optional<size_t> TakeMainData(int mainDataBegin, std::span<const uint8_t> mainData);
    /// Forgets the overlap and the filter bank's history, so that sound after a damaged frame starts afresh.
    void ForgetSound();

    std::vector<uint8_t> reservoir_;
    int channels_;
    std::unique_ptr<Mp3DecoderState> state_;
};

}  // namespace vesk
