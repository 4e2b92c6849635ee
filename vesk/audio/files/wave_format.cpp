#include "vesk/audio/wave_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "vesk/core/byte_stream.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr size_t ShortestRecord = 16;
constexpr size_t ExtensionSize = 22;
constexpr size_t SubFormatOffset = 6;

/// The identifier of a sub-format is its plain tag followed by these bytes.
constexpr std::array<uint8_t, 14> SubFormatTail = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

uint32_t SpeakerMask(int channels) {
    constexpr std::array<uint32_t, 8> Masks = {0x4, 0x3, 0x103, 0x107, 0x10F, 0x60F, 0x70F, 0x63F};
    constexpr uint32_t AllSpeakers = 0x80000000;
    return channels <= std::ssize(Masks) ? Masks[channels - 1] : AllSpeakers;
}

WaveFormat BuildDeviceFormat(WaveTag tag, int sampleRate, int channels, int bitsPerSample) {
    WaveFormat format = WaveFormat::Pcm(sampleRate, channels, bitsPerSample);
    format.tag = tag;
    if (channels <= 2) return format;
    MemorySink extension;
    extension.WriteLittleEndian<uint16_t>(format.bitsPerSample);
    extension.WriteLittleEndian<uint32_t>(SpeakerMask(channels));
    extension.WriteLittleEndian<WaveTag>(tag);
    extension.Write(SubFormatTail);
    format.tag = WaveTag::Extensible;
    format.extra = extension.Take();
    return format;
}

}  // namespace

WaveFormat WaveFormat::Pcm(int sampleRate, int channels, int bitsPerSample) {
    const auto blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    const auto rate = static_cast<uint32_t>(sampleRate);
    return {WaveTag::Pcm, static_cast<uint16_t>(channels),     rate, rate * blockAlign,
            blockAlign,   static_cast<uint16_t>(bitsPerSample)};
}

std::optional<WaveFormat> WaveFormat::Parse(ByteSpan bytes) {
    if (bytes.size() < ShortestRecord) return std::nullopt;
    MemoryReader in(bytes);
    WaveFormat format{*in.ReadLittleEndian<WaveTag>(),  *in.ReadLittleEndian<uint16_t>(),
                      *in.ReadLittleEndian<uint32_t>(), *in.ReadLittleEndian<uint32_t>(),
                      *in.ReadLittleEndian<uint16_t>(), *in.ReadLittleEndian<uint16_t>()};
    const size_t announced = in.ReadLittleEndian<uint16_t>().value_or(0);
    const ByteSpan extra = in.Rest().first(std::min(announced, in.Rest().size()));
    format.extra.assign(extra.begin(), extra.end());
    return format;
}

ByteBuffer WaveFormat::Serialize() const {
    MemorySink out;
    out.WriteLittleEndian<WaveTag>(tag);
    out.WriteLittleEndian<uint16_t>(channels);
    out.WriteLittleEndian<uint32_t>(sampleRate);
    out.WriteLittleEndian<uint32_t>(averageBytesPerSecond);
    out.WriteLittleEndian<uint16_t>(blockAlign);
    out.WriteLittleEndian<uint16_t>(bitsPerSample);
    out.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(extra.size()));
    out.Write(extra);
    return out.Take();
}

void WaveFormat::ResolveExtensible() {
    if (tag != WaveTag::Extensible || extra.size() < ExtensionSize) return;
    MemoryReader subFormat(ByteSpan(extra).first(ExtensionSize).subspan(SubFormatOffset));
    const WaveTag plain = *subFormat.ReadLittleEndian<WaveTag>();
    constexpr std::array Known = {WaveTag::Pcm, WaveTag::Float, WaveTag::ALaw, WaveTag::MuLaw, WaveTag::Adpcm};
    if (std::ranges::equal(subFormat.Rest(), SubFormatTail) && std::ranges::count(Known, plain)) tag = plain;
    extra.clear();
}

WaveFormat BuildFloatWaveFormat(int sampleRate, int channels) {
    return BuildDeviceFormat(WaveTag::Float, sampleRate, channels, 32);
}

WaveFormat BuildPcm16WaveFormat(int sampleRate, int channels) {
    return BuildDeviceFormat(WaveTag::Pcm, sampleRate, channels, 16);
}

void BuildPcmWaveFormat(WaveFormat& record, int bitsPerSample, int sampleRate, int channels) {
    const int bytesPerSample = bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : 4;
    const auto blockAlign = static_cast<uint16_t>(channels * bytesPerSample);
    const auto rate = static_cast<uint32_t>(sampleRate);
    record = {WaveTag::Pcm, static_cast<uint16_t>(channels),     rate, rate * blockAlign,
              blockAlign,   static_cast<uint16_t>(bitsPerSample)};
}

namespace {

/// The file is the block in which a format record is kept: the record, then room for its extra bytes.
constexpr size_t FormatRoom = 1028;

bool DescribesSound(const WaveFormat& format) {
    // The rate is a signed number where the record is used.
    return format.IsComplete() && format.sampleRate <= INT32_MAX;
}

}  // namespace

WaveFormatFileResult LoadWaveFormatFile(WaveFormat& record, const WideString& path) {
    if (!HasExtension(path, L".wff")) return WaveFormatFileResult::OtherExtension;
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path);
    if (!bytes) return WaveFormatFileResult::Missing;
    // The stored block is read over a copy of the record: what a short file lacks stays as the record had it.
    const size_t stored = std::min(bytes->size(), FormatRoom);
    ByteBuffer block = record.Serialize();
    block.resize(std::max(block.size(), stored));
    std::copy_n(bytes->begin(), stored, block.begin());
    if (const std::optional<WaveFormat> copy = WaveFormat::Parse(block); copy && DescribesSound(*copy)) {
        record = *copy;
    }
    return WaveFormatFileResult::Read;
}

void LoadWavExportCodec(WaveFormat& record) {
    // The export takes the chosen codec only when the low byte of its channel count is set: a writer holds at most
    // 255 channels, so a stored 256 would make every export fail where the caller's record works.
    WaveFormat chosen = record;
    std::ignore = LoadWaveFormatFile(chosen, JoinPath(CreateUserDataFolder(), L"WavCodec.wff"));
    if ((chosen.channels & 0xFF) != 0) record = chosen;
}

}  // namespace vesk
