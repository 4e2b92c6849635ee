#pragma once

#include <windows.h>

namespace varnelo {

/// The transcription window's options on two pages, "Algemeen" and "Weergave", stored in the settings. True when
/// confirmed with OK; the window then applies them all again.
bool ShowTranscriptionSettings(HWND owner);

}  // namespace varnelo
