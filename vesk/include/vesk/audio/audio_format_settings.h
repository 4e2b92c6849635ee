#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

/// How a file without a header stores its samples. Kept per use in a section of the user's settings.
struct AudioFormatSettings {
    /// The raw importer's code for 16-bit linear PCM.
    static constexpr int32_t Pcm16Codec = 3;

    int32_t sampleRate = 44100;
    /// Never 0.
    uint8_t channels = 1;
    /// An entry of the raw importer's list of codecs.
    int32_t codec = Pcm16Codec;
    bool matchSourceChannels = false;
    bool matchSourceSampleRate = false;
};

inline constexpr std::wstring_view RawAudioSection = L"RawAudio";
inline constexpr std::wstring_view VoxAudioSection = L"VoxAudio";

AudioFormatSettings ReadAudioFormatSettings(std::wstring_view section, int32_t defaultRate, int32_t defaultCodec);
/// The defaults of "RawAudio" and "VoxAudio".
AudioFormatSettings ReadRawAudioSettings();
AudioFormatSettings ReadVoxAudioSettings();
void WriteAudioFormatSettings(std::wstring_view section, const AudioFormatSettings& settings);

/// How MP3 files are encoded. Bit rates are in kbit/s.
struct Mp3EncoderSettings {
    enum class ChannelMode : uint8_t { Stereo = 0, JointStereo = 1, ForcedJointStereo = 2, Mono = 3, Automatic = 4 };
    enum class BitRateControl : uint8_t { Variable = 1, Average = 2 };

    bool constantBitRate = true;
    uint16_t cbrBitRate = 224;
    bool highQuality = true;
    uint16_t vbrMinBitRate = 32;
    uint16_t vbrMaxBitRate = 320;
    uint8_t vbrQuality = 3;
    bool errorProtection = false;
    /// Stored as a number, so it may hold a value that no enumerator names.
    ChannelMode channelMode = ChannelMode::Automatic;
    uint8_t quality = 3;
    BitRateControl bitRateControl = BitRateControl::Variable;
    uint8_t lowpass = 0;
    uint16_t abrBitRate = 224;
};

/// From the section "MP3Encoder"; a wide variable range gets a minimum of at least 32.
Mp3EncoderSettings ReadMp3EncoderSettings();

}  // namespace vesk
