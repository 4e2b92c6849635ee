#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vesk {

constexpr int FlacMaxChannels = 8;
constexpr int FlacMaxBlockSize = 65'535;
/// The widest sample a frame may declare; a side channel is one bit wider.
constexpr int FlacMaxBitsPerSample = 32;

struct FlacStreamInfo {
    int minBlockSize = 16;
    int maxBlockSize = FlacMaxBlockSize;
    uint32_t minFrameSize = 0;
    uint32_t maxFrameSize = 0;
    int sampleRate = 44'100;
    int channels = 2;
    int bitsPerSample = 16;
    /// 0 when the encoder did not know it.
    uint64_t totalSamples = 0;

    /// From the 34 bytes of the block.
    static FlacStreamInfo Parse(std::span<const uint8_t, 34> bytes);
};

enum class FlacChannelLayout : uint8_t { Independent, LeftSide, RightSide, MidSide };

struct FlacFrameHeader {
    int blockSize = 0;
    int channels = 0;
    FlacChannelLayout layout = FlacChannelLayout::Independent;
    int bitsPerSample = 0;
    bool variableBlockSize = false;
    /// The frame's number, or with variable block sizes the number of its first sample.
    uint64_t number = 0;
    /// Including the CRC-8 byte.
    size_t size = 0;

    /// The first sample of the frame, in a stream whose fixed block size is `nominalBlockSize`.
    uint64_t FirstSample(int nominalBlockSize) const {
        return variableBlockSize ? number : number * static_cast<uint64_t>(nominalBlockSize);
    }
};

/// How many frames have had their subframes decoded, whole or not, since the program started. What a damaged or
/// hostile file costs to read is counted in these.
uint64_t FlacSubframeDecodes();

/// Reads a frame header at the start of `bytes`, checking its CRC. Values left out refer to the stream's.
std::optional<FlacFrameHeader> ParseFlacFrameHeader(std::span<const uint8_t> bytes, const FlacStreamInfo& info);

/// Decodes whole frames into integer samples, one buffer per channel. Its buffers only grow, so steady decoding
/// allocates nothing.
class FlacFrameDecoder {
public:
    explicit FlacFrameDecoder(const FlacStreamInfo& info) : info_(info) {}

    /// The size in bytes of the frame at the start of `bytes`, whose samples are then in Channel(); nothing when the
    /// frame is damaged or incomplete.
    std::optional<size_t> Decode(std::span<const uint8_t> bytes);

    const FlacFrameHeader& Header() const { return header_; }
    /// The samples of the last frame, decorrelated, at its width. Frames of up to 28 bits use `Narrow`.
    bool IsWide() const { return wide_; }
    std::span<const int32_t> Narrow(int channel) const { return {narrow_[channel].data(), Size()}; }
    std::span<const int64_t> Wide(int channel) const { return {wide64_[channel].data(), Size()}; }

private:
    size_t Size() const { return static_cast<size_t>(header_.blockSize); }
    template <class Sample>
    bool DecodeChannels(class FlacBits& bits, std::array<std::vector<Sample>, FlacMaxChannels>& channels);

    const FlacStreamInfo& info_;
    FlacFrameHeader header_;
    bool wide_ = false;
    std::array<std::vector<int32_t>, FlacMaxChannels> narrow_;
    std::array<std::vector<int64_t>, FlacMaxChannels> wide64_;
};

}  // namespace vesk
