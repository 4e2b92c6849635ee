#pragma once

#include <windows.h>

#include <string_view>

#include "vesk/audio/audio_format_settings.h"

namespace vesk {

/// Asks how a file without a header stores its samples, starting from the record, for a settings section such as
/// "RawAudio" or "VoxAudio". With OK the record holds the answer, which is also written to the section, and the
/// answer is true.
bool RunAudioFormatDialog(HWND owner, AudioFormatSettings& settings, std::wstring_view section);

}  // namespace vesk
