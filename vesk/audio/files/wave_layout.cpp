#include "wave_layout.h"

#include <algorithm>

namespace vesk {
namespace {

// A block of the ADPCM formats begins with a header per channel: MS ADPCM a predictor index, a 16-bit step and two
// 16-bit samples (each field for all channels in turn), IMA ADPCM a 16-bit sample, a step index and a reserved byte.
constexpr int MsAdpcmHeaderBytes = 7;
constexpr int ImaHeaderBytes = 4;
constexpr int LargestImaStepIndex = 88;
constexpr int GsmBlockBytes = 65;
constexpr int GsmBlockFrames = 320;

int Channels(const WaveFormat& format) {
    return format.channels;
}

uint16_t ExtraWord(const WaveFormat& format, size_t index) {
    const size_t offset = 2 * index;
    return offset + 2 <= format.extra.size()
               ? static_cast<uint16_t>(format.extra[offset] | format.extra[offset + 1] << 8)
               : uint16_t{0};
}

/// The samples per block that the first extra field states, or 0 when it is absent.
int StatedBlockFrames(const WaveFormat& format) {
    return ExtraWord(format, 0);
}

/// The frames that a block of so many bytes can hold; 0 when the bytes do not reach past its header.
int64_t AdpcmFramesIn(const WaveFormat& format, int64_t bytes) {
    const int channels = Channels(format);
    if (format.tag == WaveTag::Adpcm) {
        const int64_t body = bytes - MsAdpcmHeaderBytes * channels;
        return body < 0 ? 0 : 2 + body * 2 / channels;
    }
    const int64_t body = bytes - ImaHeaderBytes * channels;
    if (body < 0) return 0;
    // With two channels the samples come in runs of eight per channel, four bytes each.
    return 1 + (channels == 1 ? body * 2 : body / (4 * channels) * 8);
}

bool AdpcmHoldsTogether(const WaveFormat& format) {
    if (format.channels > 2 || format.bitsPerSample != 4) return false;
    const int channels = Channels(format);
    if (format.tag == WaveTag::Adpcm) {
        const int coefficients = ExtraWord(format, 1);
        if (coefficients == 0 || format.extra.size() < 4 + 4 * static_cast<size_t>(coefficients)) return false;
        if (format.blockAlign < MsAdpcmHeaderBytes * channels) return false;
    } else if (format.blockAlign < ImaHeaderBytes * channels ||
               (format.blockAlign - ImaHeaderBytes * channels) % (4 * channels) != 0) {
        return false;
    }
    // Encoders fill their blocks, and the system's codecs refuse anything else.
    return StatedBlockFrames(format) == AdpcmFramesIn(format, format.blockAlign);
}

bool IsAdpcm(const WaveFormat& format) {
    return format.tag == WaveTag::Adpcm || format.tag == WaveTag::ImaAdpcm;
}

}  // namespace

bool HoldsTogether(const WaveFormat& format) {
    if (format.channels == 0 || format.blockAlign == 0) return false;
    switch (format.tag) {
        case WaveTag::Pcm:
            return format.bitsPerSample >= 1 && format.bitsPerSample <= 32 &&
                   format.blockAlign == format.channels * ((format.bitsPerSample + 7) / 8);
        case WaveTag::Float:
            return (format.bitsPerSample == 32 || format.bitsPerSample == 64) &&
                   format.blockAlign == format.channels * format.bitsPerSample / 8;
        case WaveTag::ALaw:
        case WaveTag::MuLaw:
            return format.bitsPerSample == 8 && format.blockAlign == format.channels;
        case WaveTag::Adpcm:
        case WaveTag::ImaAdpcm:
            return AdpcmHoldsTogether(format);
        case WaveTag::Gsm:
            return format.channels == 1 && format.blockAlign == GsmBlockBytes &&
                   StatedBlockFrames(format) == GsmBlockFrames;
        default:
            return true;
    }
}

std::optional<SampleEncoding> PlainEncoding(const WaveFormat& format) {
    if (format.tag != WaveTag::Pcm || format.bitsPerSample > 16) return std::nullopt;
    return format.bitsPerSample <= 8 ? SampleEncoding::Unsigned8 : SampleEncoding::Signed16Little;
}

std::optional<int64_t> CodedFrames(const WaveFormat& format, uint64_t dataBytes) {
    if (!HoldsTogether(format)) return std::nullopt;
    const auto bytes = static_cast<int64_t>(dataBytes);
    const int64_t blocks = bytes / format.blockAlign;
    const int64_t rest = bytes % format.blockAlign;
    if (format.tag == WaveTag::ALaw || format.tag == WaveTag::MuLaw) return blocks;
    if (format.tag == WaveTag::Gsm) return blocks * GsmBlockFrames;
    if (!IsAdpcm(format)) return std::nullopt;
    const int64_t perBlock = StatedBlockFrames(format);
    return blocks * perBlock + std::min(perBlock, AdpcmFramesIn(format, rest));
}

bool IsSoundBlock(const WaveFormat& format, ByteSpan block) {
    const size_t channels = format.channels;
    if (format.tag == WaveTag::Adpcm) {
        if (block.size() < MsAdpcmHeaderBytes * channels) return true;  // Cut short: nothing of it is decoded.
        const int coefficients = ExtraWord(format, 1);
        return std::all_of(block.begin(), block.begin() + static_cast<ptrdiff_t>(channels),
                           [&](uint8_t predictor) { return predictor < coefficients; });
    }
    if (format.tag == WaveTag::ImaAdpcm) {
        for (size_t channel = 0; channel < channels && ImaHeaderBytes * (channel + 1) <= block.size(); ++channel) {
            if (block[ImaHeaderBytes * channel + 2] > LargestImaStepIndex) return false;
        }
    }
    return true;
}

}  // namespace vesk
