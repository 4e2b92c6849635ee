/*
 * Turns stored user settings into the format for headerless audio and the options for MP3
 * encoding, and writes the headerless format back. Reading tolerates bad input: each number or
 * flag is parsed from text on its own, so one unusable value falls back to its default without
 * disturbing the others. The raw and Vox readers share one routine and differ in section, default
 * rate and default codec.
 */
#include "vesk/audio/audio_format_settings.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "vesk/core/number_text.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr std::wstring_view Mp3Section = L"MP3Encoder";

/// A value that is missing, or is no whole number within the field's range, reads as the default.
template <typename T>
T ReadNumber(const SettingsKey& key, std::wstring_view name, T fallback) {
    const std::optional<int64_t> value = TryParseInt64(key.ReadString(name));
    // Compared before the cast, while still 64 bits wide: for a uint8_t field a stored 300 gives
    // the fallback, where casting first would have made it 44.
    if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) return fallback;
    return static_cast<T>(*value);
}

// Any number other than 0 counts as true, -1 included; text that does not parse as a number gives
// the fallback.
bool ReadFlag(const SettingsKey& key, std::wstring_view name, bool fallback) {
    const std::optional<int64_t> value = TryParseInt64(key.ReadString(name));
    return value ? *value != 0 : fallback;
}

}  // namespace

AudioFormatSettings ReadAudioFormatSettings(std::wstring_view section, int32_t defaultRate, int32_t defaultCodec) {
    const SettingsKey key = SettingsKey::User(section);
    AudioFormatSettings settings;
    settings.sampleRate = ReadNumber(key, L"SampleRate", defaultRate);
    // A stored 0 fits uint8_t and so passes the range check; the outer max raises it to 1.
    settings.channels = std::max<uint8_t>(ReadNumber<uint8_t>(key, L"Channels", 1), 1);
    settings.codec = ReadNumber(key, L"Codec", defaultCodec);
    settings.matchSourceChannels = ReadFlag(key, L"MatchSourceChannels", false);
    settings.matchSourceSampleRate = ReadFlag(key, L"MatchSourceSampleRate", false);
    return settings;
}

AudioFormatSettings ReadRawAudioSettings() {
    return ReadAudioFormatSettings(RawAudioSection, 44100, AudioFormatSettings::Pcm16Codec);
}

AudioFormatSettings ReadVoxAudioSettings() {
    return ReadAudioFormatSettings(VoxAudioSection, 8000, 0);
}

// The value names must match those in ReadAudioFormatSettings, or a saved choice would read back
// as its default.
void WriteAudioFormatSettings(std::wstring_view section, const AudioFormatSettings& settings) {
    const SettingsKey key = SettingsKey::User(section);
    key.WriteInt(L"SampleRate", settings.sampleRate);
    key.WriteInt(L"Channels", std::max<uint8_t>(settings.channels, 1));
    key.WriteInt(L"Codec", settings.codec);
    key.WriteBool(L"MatchSourceChannels", settings.matchSourceChannels);
    key.WriteBool(L"MatchSourceSampleRate", settings.matchSourceSampleRate);
}

Mp3EncoderSettings ReadMp3EncoderSettings() {
    const SettingsKey key = SettingsKey::User(Mp3Section);
    // Fallbacks come from the struct's own initial values, so a changed default there needs no
    // change here.
    const Mp3EncoderSettings defaults;
    Mp3EncoderSettings settings;
    settings.constantBitRate = ReadFlag(key, L"ConstantBitRate", defaults.constantBitRate);
    settings.cbrBitRate = ReadNumber(key, L"CBRBitRate", defaults.cbrBitRate);
    settings.highQuality = ReadFlag(key, L"HighQuality", defaults.highQuality);
    settings.vbrMinBitRate = ReadNumber(key, L"VBRMinBitRate", defaults.vbrMinBitRate);
    settings.vbrMaxBitRate = ReadNumber(key, L"VBRMaxBitRate", defaults.vbrMaxBitRate);
    settings.vbrQuality = ReadNumber(key, L"VBRQuality", defaults.vbrQuality);
    settings.errorProtection = ReadFlag(key, L"ErrorProtection", defaults.errorProtection);
    // Range-checked as a uint8_t before becoming the enum: 256 or -1 gives the default mode.
    settings.channelMode =
        Mp3EncoderSettings::ChannelMode(ReadNumber(key, L"ChannelMode", static_cast<uint8_t>(defaults.channelMode)));
    settings.quality = ReadNumber(key, L"Quality", defaults.quality);
    settings.bitRateControl = Mp3EncoderSettings::BitRateControl(
        ReadNumber(key, L"BitRateControlMethod", static_cast<uint8_t>(defaults.bitRateControl)));
    settings.lowpass = ReadNumber(key, L"Lowpass", defaults.lowpass);
    settings.abrBitRate = ReadNumber(key, L"ABRBitRate", defaults.abrBitRate);
    // The encoder cannot keep a wide range at the lowest rates.
    if (settings.vbrMaxBitRate > 160 && settings.vbrMinBitRate < 32) {
        // Needs both limits already read: 24 to 192 becomes 32 to 192, while 24 to 160 stays. Only
        // the returned settings change, not the stored value.
        settings.vbrMinBitRate = 32;
    }
    return settings;
}

}  // namespace vesk
