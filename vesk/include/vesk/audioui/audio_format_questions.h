#pragma once

#include <windows.h>

#include "vesk/audio/audio_format_settings.h"

namespace vesk {

/// Asks how a file without a header stores its samples, starting from the record, for the "RawAudio" or the "VoxAudio"
/// section. With OK the record holds the answer, which is also written to the section, and the answer is true.
bool AskRawFormat(AudioFormatSettings& settings, HWND owner);
bool AskVoxFormat(AudioFormatSettings& settings, HWND owner);

}  // namespace vesk
