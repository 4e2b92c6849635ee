#pragma once

#include <windows.h>

#include "vesk/audio/audio_format_settings.h"

namespace vesk {

/// Shows the audio format dialog for "RawAudio" or "VoxAudio" over the record; true when the user chose OK.
bool AskRawFormat(AudioFormatSettings& settings, HWND owner);
bool AskVoxFormat(AudioFormatSettings& settings, HWND owner);

}  // namespace vesk
