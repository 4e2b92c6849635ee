#include "vesk/audio/audio_format_settings.h"

#include <algorithm>
#include <limits>

#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr std::wstring_view Mp3Section = L"MP3Encoder";

template <typename T>
T ReadNumber(const SettingsKey& key, std::wstring_view name, T fallback) {
    const int value = key.ReadInt(name, fallback);
    return value < 0 || value > std::numeric_limits<T>::max() ? fallback : static_cast<T>(value);
}

}  // namespace

AudioFormatSettings ReadAudioFormatSettings(std::wstring_view section, int32_t defaultRate, int32_t defaultCodec) {
    const SettingsKey key = SettingsKey::User(section);
    AudioFormatSettings settings;
    settings.sampleRate = key.ReadInt(L"SampleRate", defaultRate);
    settings.channels = std::max<uint8_t>(ReadNumber<uint8_t>(key, L"Channels", 1), 1);
    settings.codec = key.ReadInt(L"Codec", defaultCodec);
    settings.matchSourceChannels = key.ReadBool(L"MatchSourceChannels");
    settings.matchSourceSampleRate = key.ReadBool(L"MatchSourceSampleRate");
    return settings;
}

AudioFormatSettings ReadRawAudioSettings() {
    return ReadAudioFormatSettings(RawAudioSection, 44100, AudioFormatSettings::Pcm16Codec);
}

AudioFormatSettings ReadVoxAudioSettings() {
    return ReadAudioFormatSettings(VoxAudioSection, 8000, 0);
}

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
    const Mp3EncoderSettings defaults;
    Mp3EncoderSettings settings;
    settings.constantBitRate = key.ReadBool(L"ConstantBitRate", defaults.constantBitRate);
    settings.cbrBitRate = ReadNumber(key, L"CBRBitRate", defaults.cbrBitRate);
    settings.highQuality = key.ReadBool(L"HighQuality", defaults.highQuality);
    settings.vbrMinBitRate = ReadNumber(key, L"VBRMinBitRate", defaults.vbrMinBitRate);
    settings.vbrMaxBitRate = ReadNumber(key, L"VBRMaxBitRate", defaults.vbrMaxBitRate);
    settings.vbrQuality = ReadNumber(key, L"VBRQuality", defaults.vbrQuality);
    settings.errorProtection = key.ReadBool(L"ErrorProtection", defaults.errorProtection);
    settings.channelMode =
        Mp3EncoderSettings::ChannelMode(ReadNumber(key, L"ChannelMode", static_cast<uint8_t>(defaults.channelMode)));
    settings.quality = ReadNumber(key, L"Quality", defaults.quality);
    settings.bitRateControl = Mp3EncoderSettings::BitRateControl(
        ReadNumber(key, L"BitRateControlMethod", static_cast<uint8_t>(defaults.bitRateControl)));
    settings.lowpass = ReadNumber(key, L"Lowpass", defaults.lowpass);
    settings.abrBitRate = ReadNumber(key, L"ABRBitRate", defaults.abrBitRate);
    // The encoder cannot keep a wide range at the lowest rates.
    if (settings.vbrMaxBitRate > 160 && settings.vbrMinBitRate < 32) {
        settings.vbrMinBitRate = 32;
    }
    return settings;
}

}  // namespace vesk
