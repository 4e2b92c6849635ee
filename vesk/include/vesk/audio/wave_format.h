#pragma once

#include <cstdint>
#include <optional>

#include "vesk/core/strings.h"

namespace vesk {

/// The tags that the program itself tells apart; a file may hold any other.
enum class WaveTag : uint16_t {
    Unknown = 0,
    Pcm = 1,
    Adpcm = 2,
    Float = 3,
    ALaw = 6,
    MuLaw = 7,
    ImaAdpcm = 0x11,
    Gsm = 0x31,
    TrueSpeech = 0x22,
    G726 = 0x45,
    Atrac3 = 0x270,
    Extensible = 0xFFFE,
};

/// How samples are stored: the format record of a WAV file, a codec or a device.
struct WaveFormat {
    WaveTag tag = WaveTag::Unknown;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    ByteBuffer extra;

    static WaveFormat Pcm(int sampleRate, int channels, int bitsPerSample);
    /// Nothing for fewer than 16 bytes. Extra bytes that are announced but absent are left out.
    static std::optional<WaveFormat> Parse(ByteSpan bytes);

    /// Laid out as a WAVEFORMATEX followed by its extra bytes.
    ByteBuffer Serialize() const;
    bool IsComplete() const { return tag != WaveTag::Unknown && channels != 0 && sampleRate != 0; }
    /// Replaces an extensible format by the plain one that it wraps, where that is a known one.
    void ResolveExtensible();

    bool operator==(const WaveFormat&) const = default;
};

/// For a device; extensible, with a speaker layout, above two channels.
WaveFormat BuildFloatWaveFormat(int sampleRate, int channels);
WaveFormat BuildPcm16WaveFormat(int sampleRate, int channels);
/// The plain PCM form of a WAV export codec: whole bytes per sample (1, 2 or 4), no extra bytes at any channel count.
void BuildPcmWaveFormat(WaveFormat& record, int bitsPerSample, int sampleRate, int channels);

/// What came of reading a ".wff" file.
enum class WaveFormatFileResult : int32_t { Read = 0, OtherExtension = 1, Missing = -1 };
/// Reads the format stored in a ".wff" file over a copy of the record, and takes the copy in place of the record when
/// it describes sound. A file that cannot be read counts as missing.
[[nodiscard]] WaveFormatFileResult LoadWaveFormatFile(WaveFormat& record, const WideString& path);
/// The WAV export codec that the user chose, kept as "WavCodec.wff" in the user's data folder, in place of the
/// record; the record stays as it was when there is none or it describes no sound.
void LoadWavExportCodec(WaveFormat& record);

/// The English name under which the tag is registered.
WideString GetWaveFormatName(WaveTag tag);

}  // namespace vesk
