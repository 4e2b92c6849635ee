/*
 * Turns the bytes of one FLAC frame into integer samples. Decode checks the header, picks 32- or
 * 64-bit buffers by the sample width and reads the channels' subframes one after another through a
 * single bit reader, so nothing can be read out of order. A subframe puts its first samples and
 * its residuals into the output buffer, and the predictor turns them into samples in place. Stereo
 * channels are recombined once both are decoded, and the CRC-16 over the whole frame has the last
 * word.
 */
#include "flac_frame.h"

#include <algorithm>
#include <atomic>

#include "flac_bits.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr int MaxLpcOrder = 32;
constexpr int MaxFixedOrder = 4;
/// Frames wider than this keep 64-bit samples, so that residuals and side channels cannot wrap.
constexpr int WidestNarrowFrame = 28;

// Entry i is the remainder of byte i under the polynomial 0x07, top bit first: entry 1 is 0x07 and
// entry 2 is 0x0E.
constexpr std::array<uint8_t, 256> MakeCrc8Table() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) != 0 ? (crc << 1 ^ 0x07) & 0xFF : crc << 1;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // The byte starts at the top of the 16 bits, so that its highest bit meets the polynomial
        // first; entry 1 comes out as 0x8005.
        int crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1 ^ 0x8005) & 0xFFFF : crc << 1;
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(crc);
    }
    return table;
}

// Shared by all decoders on whatever thread. It only counts and orders no other data, so relaxed
// access is enough.
std::atomic<uint64_t> subframeDecodes{0};

constexpr std::array<uint8_t, 256> Crc8Table = MakeCrc8Table();
constexpr std::array<uint16_t, 256> Crc16Table = MakeCrc16Table();

uint8_t Crc8(std::span<const uint8_t> bytes) {
    uint8_t crc = 0;
    for (const uint8_t byte : bytes) crc = Crc8Table[crc ^ byte];
    return crc;
}

uint16_t Crc16(std::span<const uint8_t> bytes) {
    uint32_t crc = 0;
    // The remainder's high byte and the new byte pick the entry. The mask keeps the remainder
    // within 16 bits, and with it the index below 256.
    for (const uint8_t byte : bytes) crc = (crc << 8 & 0xFF00) ^ Crc16Table[(crc >> 8) ^ byte];
    return static_cast<uint16_t>(crc);
}

// By the header's block size code. -1 and -2 say that the size less one follows the coded number,
// in 8 or 16 bits; code 0 is refused before the lookup.
constexpr std::array<int, 16> BlockSizes = {0,   192, 576,  1152, 2304, 4608, -1,    -2,
                                            256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
/// 0: the stream's width, which the reserved codes 3 and 7 take too.
constexpr std::array<int, 8> SampleWidths = {0, 8, 12, 0, 16, 20, 24, 0};

/// The coded frame or sample number: UTF-8 style, one to six bytes.
std::optional<uint64_t> ReadCodedNumber(FlacBits& bits) {
    const uint32_t first = bits.Read(8);
    if (first < 0x80) return first;
    int more = 0;
    uint32_t mask = 0x40;
    // Counts the one bits below the top one, which is the number of bytes to follow, and leaves
    // mask on the zero after them. 0xE2 gives more = 2 and mask = 0x10, so the value starts as
    // 0xE2 & 0x0F = 2.
    while ((first & mask) != 0 && more < 6) {
        ++more;
        mask >>= 1;
    }
    // 10xxxxxx cannot begin a number; 0xFE and 0xFF announce no length that is taken.
    if (more == 0 || first >= 0xFE) return std::nullopt;
    uint64_t value = first & (mask - 1);
    for (int i = 0; i < more; ++i) {
        const uint32_t next = bits.Read(8);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (next & 0x3F);
    }
    return value;
}

/// Valid samples and residuals need at most 33 and 36 bits. Damaged data is kept within 40, where no sum of 32
/// products with 15-bit coefficients can overflow.
template <class Sample>
Sample Wrap(int64_t value) {
    if constexpr (sizeof(Sample) == sizeof(int32_t)) {
        return static_cast<Sample>(value);
    } else {
        // Keeps the low 40 bits and extends their sign. The left shift is done unsigned, where
        // bits may fall off the top without overflow.
        return static_cast<int64_t>(static_cast<uint64_t>(value) << 24) >> 24;
    }
}

/// Residuals into samples[order..], partition by partition; the predictor then works in place.
template <class Sample>
bool ReadResidual(FlacBits& bits, std::span<Sample> samples, int order) {
    const uint32_t method = bits.Read(2);
    if (method > 1) return false;
    const int parameterBits = method == 0 ? 4 : 5;
    const uint32_t escape = method == 0 ? 15 : 31;
    const int partitionOrder = static_cast<int>(bits.Read(4));
    const size_t blockSize = samples.size();
    const size_t partitionSize = blockSize >> partitionOrder;
    // The block must divide evenly, and the first partition also spans the `order` samples already
    // stored. 4096 samples at partition order 3 make partitions of 512; with a predictor of order
    // 8 the first holds 504 residuals.
    if (partitionSize << partitionOrder != blockSize || partitionSize < static_cast<size_t>(order)) return false;
    size_t at = static_cast<size_t>(order);
    for (size_t partition = 0; partition < size_t{1} << partitionOrder; ++partition) {
        const size_t end = (partition + 1) * partitionSize;
        const uint32_t parameter = bits.Read(parameterBits);
        if (parameter == escape) {
            const int width = static_cast<int>(bits.Read(5));
            // An escaped partition stores plain signed numbers. Width 0 means zeros that take no
            // bits, and must not reach ReadSigned, which needs at least one.
            for (; at < end; ++at) samples[at] = width == 0 ? 0 : Wrap<Sample>(bits.ReadSigned(width));
        } else {
            for (; at < end; ++at) samples[at] = Wrap<Sample>(bits.ReadRice(static_cast<int>(parameter)));
        }
        // Past the end the reader goes on giving zeros, so this keeps a cut frame from running
        // through all its remaining partitions.
        if (bits.Overran()) return false;
    }
    return true;
}

// Adds to each residual what a polynomial through the last `order` samples foretells. The loops
// must run forward: s[i] is still a residual while the entries before it are finished samples. At
// order 2, a residual of 1 after 10 and 13 gives 1 + 26 - 10 = 17. At order 0 the residuals are
// the samples.
template <class Sample>
void PredictFixed(std::span<Sample> s, int order) {
    const size_t n = s.size();
    auto at = [&](size_t i) { return int64_t{s[i]}; };
    switch (order) {
        case 1:
            for (size_t i = 1; i < n; ++i) s[i] = Wrap<Sample>(at(i) + at(i - 1));
            break;
        case 2:
            for (size_t i = 2; i < n; ++i) s[i] = Wrap<Sample>(at(i) + 2 * at(i - 1) - at(i - 2));
            break;
        case 3:
            for (size_t i = 3; i < n; ++i) s[i] = Wrap<Sample>(at(i) + 3 * at(i - 1) - 3 * at(i - 2) + at(i - 3));
            break;
        case 4:
            for (size_t i = 4; i < n; ++i) {
                s[i] = Wrap<Sample>(at(i) + 4 * at(i - 1) - 6 * at(i - 2) + 4 * at(i - 3) - at(i - 4));
            }
            break;
        default:
            break;
    }
}

/// Sums in 64 bits whatever the width, so that no coefficient and sample can overflow the sum.
template <class Sample, int Order>
void PredictLpcOf(std::span<Sample> s, std::span<const int32_t> coefficients, int shift) {
    const int32_t* c = coefficients.data();
    for (size_t i = Order; i < s.size(); ++i) {
        int64_t sum = 0;
        // The first coefficient belongs to the newest sample, so the coefficients run backwards
        // through s.
        for (int j = 0; j < Order; ++j) sum += int64_t{c[j]} * s[i - 1 - static_cast<size_t>(j)];
        // The shift rounds down, not towards zero: a sum of -3 shifted by 1 adds -2. A division
        // would drift away from the encoder's prediction.
        s[i] = Wrap<Sample>(int64_t{s[i]} + (sum >> shift));
    }
}

template <class Sample>
void PredictLpc(std::span<Sample> s, std::span<const int32_t> coefficients, int shift) {
    const int order = static_cast<int>(coefficients.size());
    // The common orders get loops that the compiler unrolls; all give the same results.
    switch (order) {
        case 8:
            return PredictLpcOf<Sample, 8>(s, coefficients, shift);
        case 12:
            return PredictLpcOf<Sample, 12>(s, coefficients, shift);
        case 32:
            return PredictLpcOf<Sample, 32>(s, coefficients, shift);
        default:
            break;
    }
    for (size_t i = static_cast<size_t>(order); i < s.size(); ++i) {
        int64_t sum = 0;
        for (int j = 0; j < order; ++j)
            sum += int64_t{coefficients[static_cast<size_t>(j)]} * s[i - 1 - static_cast<size_t>(j)];
        s[i] = Wrap<Sample>(int64_t{s[i]} + (sum >> shift));
    }
}

// Decodes one channel into `samples`. `width` is that channel's own width, one bit above the
// frame's for a side channel. On false the samples may be partly written.
template <class Sample>
bool DecodeSubframe(FlacBits& bits, std::span<Sample> samples, int width) {
    if (bits.ReadBit()) return false;
    const uint32_t type = bits.Read(6);
    int wasted = 0;
    // The count of low zero bits shared by all samples is stored less one, in unary. With 2 of
    // them, 16-bit samples are coded in 14 bits.
    if (bits.ReadBit()) wasted = static_cast<int>(bits.ReadUnary()) + 1;
    if (wasted >= width) return false;
    const int coded = width - wasted;
    const size_t n = samples.size();

    if (type == 0) {
        std::fill(samples.begin(), samples.end(), Wrap<Sample>(bits.ReadSigned(coded)));
    } else if (type == 1) {
        for (Sample& sample : samples) sample = Wrap<Sample>(bits.ReadSigned(coded));
    } else if (type >= 8 && type <= 8 + MaxFixedOrder) {
        const int order = static_cast<int>(type - 8);
        if (static_cast<size_t>(order) > n) return false;
        for (int i = 0; i < order; ++i) samples[static_cast<size_t>(i)] = Wrap<Sample>(bits.ReadSigned(coded));
        if (!ReadResidual(bits, samples, order)) return false;
        PredictFixed(samples, order);
    } else if (type >= 32) {
        // Types 32 to 63 give orders 1 to 32, so the order never exceeds the coefficient array.
        const int order = static_cast<int>(type - 31);
        if (static_cast<size_t>(order) > n) return false;
        for (int i = 0; i < order; ++i) samples[static_cast<size_t>(i)] = Wrap<Sample>(bits.ReadSigned(coded));
        const int precision = static_cast<int>(bits.Read(4)) + 1;
        // Precision 16 is the reserved code. Refusing it holds coefficients to 15 bits, on which
        // the bound given at Wrap depends.
        if (precision == 16) return false;
        const int shift = static_cast<int>(bits.Read(5));
        std::array<int32_t, MaxLpcOrder> coefficients{};
        for (int i = 0; i < order; ++i) {
            coefficients[static_cast<size_t>(i)] = static_cast<int32_t>(bits.ReadSigned(precision));
        }
        if (!ReadResidual(bits, samples, order)) return false;
        PredictLpc(samples, std::span<const int32_t>(coefficients.data(), static_cast<size_t>(order)), shift);
    } else {
        return false;
    }
    // Comes after prediction, which works on the shortened samples: -3 with 2 wasted bits becomes
    // -12.
    if (wasted > 0) {
        using Unsigned = std::make_unsigned_t<Sample>;
        for (Sample& sample : samples) sample = static_cast<Sample>(static_cast<Unsigned>(sample) << wasted);
    }
    return !bits.Overran();
}

}  // namespace

FlacStreamInfo FlacStreamInfo::Parse(std::span<const uint8_t, 34> b) {
    auto word = [&](size_t at, int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | b[at + static_cast<size_t>(i)];
        return value;
    };
    FlacStreamInfo info;
    info.minBlockSize = static_cast<int>(word(0, 2));
    info.maxBlockSize = static_cast<int>(word(2, 2));
    info.minFrameSize = static_cast<uint32_t>(word(4, 3));
    info.maxFrameSize = static_cast<uint32_t>(word(7, 3));
    // From the top: 20 bits of sample rate, 3 of channels less one, 5 of sample width less one, 36
    // of total samples. A stored width of 15 means 16 bits.
    const uint64_t packed = word(10, 8);
    info.sampleRate = static_cast<int>(packed >> 44);
    info.channels = static_cast<int>(packed >> 41 & 7) + 1;
    info.bitsPerSample = static_cast<int>(packed >> 36 & 31) + 1;
    info.totalSamples = packed & 0xF'FFFF'FFFF;
    return info;
}

uint64_t FlacSubframeDecodes() {
    return subframeDecodes.load(std::memory_order_relaxed);
}

std::optional<FlacFrameHeader> ParseFlacFrameHeader(std::span<const uint8_t> bytes, const FlacStreamInfo& info) {
    // The sync code is 14 bits; the reserved bit after it is not looked at.
    if (bytes.size() < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFC) != 0xF8) return std::nullopt;
    FlacBits bits(bytes);
    FlacFrameHeader header;
    bits.Read(15);
    header.variableBlockSize = bits.ReadBit();
    const uint32_t blockCode = bits.Read(4);
    const uint32_t rateCode = bits.Read(4);
    const uint32_t channelCode = bits.Read(4);
    const uint32_t widthCode = bits.Read(3);
    if (bits.ReadBit() || blockCode == 0 || rateCode == 15 || channelCode > 10) return std::nullopt;
    const std::optional<uint64_t> number = ReadCodedNumber(bits);
    if (!number) return std::nullopt;
    header.number = *number;
    // Size bytes come before rate bytes in the stream, so these reads must keep their order.
    header.blockSize = BlockSizes[blockCode];
    if (header.blockSize == -1) header.blockSize = static_cast<int>(bits.Read(8)) + 1;
    if (header.blockSize == -2) header.blockSize = static_cast<int>(bits.Read(16)) + 1;
    // The frame's own rate is read past: the stream's rate holds.
    if (rateCode == 12) bits.Read(8);
    if (rateCode == 13 || rateCode == 14) bits.Read(16);
    header.channels = channelCode < 8 ? static_cast<int>(channelCode) + 1 : 2;
    // Codes 8, 9 and 10 become LeftSide, RightSide and MidSide, so the enum's order matters.
    header.layout = channelCode < 8 ? FlacChannelLayout::Independent : static_cast<FlacChannelLayout>(channelCode - 7);
    header.bitsPerSample = SampleWidths[widthCode] != 0 ? SampleWidths[widthCode] : info.bitsPerSample;
    // The fixed fields fill 32 bits and the rest are whole bytes, so the reader is aligned here
    // without help. The 1 is the CRC-8 byte.
    header.size = bits.BytesUsed() + 1;
    // The size has to be checked before the CRC below, which indexes `bytes` by it.
    if (bits.Overran() || header.size > bytes.size() || header.channels != info.channels) return std::nullopt;
    if (Crc8(bytes.first(header.size - 1)) != bytes[header.size - 1]) return std::nullopt;
    return header;
}

template <class Sample>
bool FlacFrameDecoder::DecodeChannels(FlacBits& bits, std::array<std::vector<Sample>, FlacMaxChannels>& channels) {
    const size_t n = Size();
    for (int c = 0; c < header_.channels; ++c) {
        std::vector<Sample>& buffer = channels[static_cast<size_t>(c)];
        // Buffers are never shrunk and may be longer than the block, hence the span of n samples
        // below.
        if (buffer.size() < n && !ResizeGuarded(buffer, n)) return false;
        const bool side =
            (header_.layout == FlacChannelLayout::RightSide && c == 0) ||
            ((header_.layout == FlacChannelLayout::LeftSide || header_.layout == FlacChannelLayout::MidSide) && c == 1);
        if (!DecodeSubframe(bits, std::span<Sample>(buffer.data(), n), header_.bitsPerSample + (side ? 1 : 0))) {
            return false;
        }
    }
    if (header_.layout == FlacChannelLayout::Independent) return true;
    Sample* a = channels[0].data();
    Sample* b = channels[1].data();
    for (size_t i = 0; i < n; ++i) {
        const int64_t first = a[i];
        const int64_t second = b[i];
        switch (header_.layout) {
            case FlacChannelLayout::LeftSide:
                b[i] = Wrap<Sample>(first - second);
                break;
            case FlacChannelLayout::RightSide:
                a[i] = Wrap<Sample>(first + second);
                break;
            default: {
                // The encoder halves the sum of left and right, and the bit it drops equals the
                // lowest bit of their difference. Left 5 and right 2 are stored as mid 3 and side
                // 3: 3 * 2 + 1 = 7, then (7 + 3) / 2 = 5 and (7 - 3) / 2 = 2.
                const int64_t mid = first * 2 + (second & 1);
                a[i] = Wrap<Sample>((mid + second) >> 1);
                b[i] = Wrap<Sample>((mid - second) >> 1);
                break;
            }
        }
    }
    return true;
}

std::optional<size_t> FlacFrameDecoder::Decode(std::span<const uint8_t> bytes) {
    const std::optional<FlacFrameHeader> header = ParseFlacFrameHeader(bytes, info_);
    if (!header || header->bitsPerSample > FlacMaxBitsPerSample || header->bitsPerSample < 4) return std::nullopt;
    // Size() goes by header_, so it is set before the channels are decoded. After a failure it
    // describes the failed frame, whose samples must not be used.
    header_ = *header;
    subframeDecodes.fetch_add(1, std::memory_order_relaxed);
    FlacBits bits(bytes.subspan(header_.size));
    wide_ = header_.bitsPerSample > WidestNarrowFrame;
    const bool decoded = wide_ ? DecodeChannels(bits, wide64_) : DecodeChannels(bits, narrow_);
    if (!decoded) return std::nullopt;
    // Subframes may end inside a byte. The CRC-16 starts on the next whole one, and BytesUsed is
    // exact only when aligned.
    bits.AlignToByte();
    bits.Read(16);
    // Also ensures that `size` lies within `bytes`, as the CRC below requires.
    if (bits.Overran()) return std::nullopt;
    const size_t size = header_.size + bits.BytesUsed();
    // The CRC-16 covers the whole frame including itself, which leaves a remainder of 0.
    if (Crc16(bytes.first(size)) != 0) return std::nullopt;
    return size;
}

}  // namespace vesk
