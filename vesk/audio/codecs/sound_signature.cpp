#include "sound_signature.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "file_window.h"

namespace vesk {
namespace {

using namespace std::string_view_literals;

/// Signatures at the start of the containers and raw streams that the media framework reads.
constexpr std::array LeadingSignatures = {
    "RIFF"sv,
    "RIFX"sv,
    "RF64"sv,
    "OggS"sv,
    "fLaC"sv,
    "FORM"sv,
    ".snd"sv,
    "MThd"sv,
    "#!AMR"sv,
    "MAC "sv,
    "wvpk"sv,
    "MPCK"sv,
    "MP+"sv,
    "caff"sv,
    ".ra\xFD"sv,
    ".RMF"sv,
    "\x1A\x45\xDF\xA3"sv,
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv,
    "\x0B\x77"sv,          // AC-3
    "\x7F\xFE\x80\x01"sv,  // DTS
};
constexpr size_t BoxTypeOffset = 4;  // an MP4 or QuickTime file's first box is "ftyp"

/// The kind and the length of one frame: frames of one stream agree in kind.
struct FrameStart {
    int kind = 0;
    int bytes = 0;
};

constexpr std::array<std::array<int, 15>, 5> BitRates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 and 2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 and 2.5 Layers II, III
}};
constexpr std::array<std::array<int, 3>, 4> SampleRates = {{
    {11025, 12000, 8000},   // MPEG-2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
}};

/// An MPEG audio frame header of a known bit rate (free format is left out: its length cannot be told), or an ADTS
/// header; nothing for anything else.
std::optional<FrameStart> ParseFrameStart(std::span<const uint8_t> b) {
    if (b.size() < 7 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (b[1] >> 3) & 3;
    const int layer = (b[1] >> 1) & 3;  // 3 is Layer I, 1 is Layer III
    if (layer == 0) {
        // ADTS: a twelve-bit sync, then the length of the whole frame in thirteen bits.
        if ((b[1] & 0xF0) != 0xF0 || ((b[2] >> 2) & 0xF) > 12) return std::nullopt;
        const int bytes = (b[3] & 3) << 11 | b[4] << 3 | b[5] >> 5;
        if (bytes < 7) return std::nullopt;
        return FrameStart{0x100 | (b[2] & 0xFC), bytes};
    }
    const int rateIndex = (b[2] >> 2) & 3;
    const int bitRateIndex = b[2] >> 4;
    if (version == 1 || rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15) return std::nullopt;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitRate = BitRates[static_cast<size_t>(table)][static_cast<size_t>(bitRateIndex)] * 1000;
    const int sampleRate = SampleRates[static_cast<size_t>(version)][static_cast<size_t>(rateIndex)];
    const int padding = (b[2] >> 1) & 1;
    int bytes = 0;
    if (layer == 3) {
        bytes = (12 * bitRate / sampleRate + padding) * 4;
    } else {
        const int slots = (layer == 1 && !mpeg1) ? 72 : 144;
        bytes = slots * bitRate / sampleRate + padding;
    }
    return FrameStart{version << 4 | layer << 2 | rateIndex, bytes};
}

bool StartsWithSignature(FileWindow& window) {
    const std::span<const uint8_t> start = window.At(0, 16);
    const auto has = [&](size_t at, std::string_view text) {
        return start.size() >= at + text.size() &&
               std::equal(text.begin(), text.end(), start.begin() + static_cast<ptrdiff_t>(at),
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    return std::ranges::any_of(LeadingSignatures, [&](std::string_view text) { return has(0, text); }) ||
           has(BoxTypeOffset, "ftyp");
}

}  // namespace

bool MayHoldSoundOfAnotherKind(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return false;
    FileWindow window(std::move(file));
    if (StartsWithSignature(window)) return true;
    const uint64_t size = window.Size();
    for (uint64_t offset = 0; offset + 7 <= size; ++offset) {
        const std::span<const uint8_t> bytes = window.At(offset, 7);
        if (bytes.size() < 7) return false;
        if (bytes[0] != 0xFF) continue;
        const std::optional<FrameStart> first = ParseFrameStart(bytes);
        if (!first) continue;
        const uint64_t next = offset + static_cast<uint64_t>(first->bytes);
        const std::optional<FrameStart> second = ParseFrameStart(window.At(next, 7));
        if (second && second->kind == first->kind) return true;
    }
    return false;
}

}  // namespace vesk
