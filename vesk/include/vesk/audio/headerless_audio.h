#pragma once

#include <cstdint>

#include "vesk/audio/audio_format_settings.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"

namespace vesk {

/// The codecs of AudioFormatSettings, in the order in which the format dialog lists them.
enum class HeaderlessCodec : int32_t {
    DialogicAdpcm = 0,
    MuLaw = 1,
    ALaw = 2,
    Pcm16Little = 3,
    Unsigned8 = 4,
    Signed8 = 5,
    Pcm16Big = 6,
    Float32Little = 7,
    Float32Big = 8,
};
inline constexpr int32_t HeaderlessCodecCount = 9;

/// Reads a file without a header as the settings describe it. An unknown codec gives the silent stream; a file that
/// cannot be opened, CannotRead; a rate below 1 or no channels, BadFormat.
SoundStreamRef OpenHeaderlessAudio(const WideString& path, const AudioFormatSettings& settings);

/// The entry of the format dialog's sample size list that a codec takes.
int RawCodecSizeItem(int32_t codec);

/// Dialogic ADPCM, always mono. Any position reads the samples that reading from the start would give there.
SoundStreamRef OpenVoxFile(const WideString& path, int sampleRate);

}  // namespace vesk
