#pragma once

#include "vesk/core/user_setting.h"

// What the transcription window and its views keep in the settings, for all who read or write them.

namespace vesk::transcriber {

inline constexpr UserSetting<int> PlaySpeed{L"PlaySpeed", 100};
inline constexpr UserSetting<int> Gain{L"Gain", 100};
/// The tuning slider's offset, -10 to 10.
inline constexpr UserSetting<int> Tuning{L"iTuning", 0};
/// In thousandths.
inline constexpr UserSetting<int> Threshold{L"iNNThreshold", 470};
/// 0 horizontal, 1 vertical.
inline constexpr UserSetting<int> Orientation{L"iOrientation", 0};
inline constexpr UserSetting<bool> ShowWave{L"bShowWaveWindow", true};
inline constexpr UserSetting<bool> ShowTimeAxis{L"bShowTimeAxis", true};
inline constexpr UserSetting<bool> ShowNoteLines{L"bShowNoteLines", false};
inline constexpr UserSetting<bool> HighlightNote{L"bHighlightNoteTFFT", false};
inline constexpr UserSetting<bool> ShowNoteNames{L"bShowNotes", false};
/// 0x00BBGGRR.
inline constexpr UserSetting<int> Background{L"TranscriberBGColor", 0};
inline constexpr UserSetting<int> Foreground{L"TranscriberFGColor", 0xFFFFFF};
inline constexpr UserSetting<bool> UseCdDatabase{L"bUseCDDB", true};
inline constexpr UserSetting<bool> ShowFormatWarning{L"bShowFormatWarning", true};
// The seek steps, in milliseconds, live under the lower-case section name.
inline constexpr UserSetting<int> RewindStep{L"RewindSpeed", 500, L"settings"};
inline constexpr UserSetting<int> FastForwardStep{L"FastForwardSpeed", 500, L"settings"};
inline constexpr UserSetting<WideString> LastFolder{L"lastfolder", {}, L"settings"};
/// The output device, in the section Settings.
inline constexpr wchar_t OutputDeviceValue[] = L"SoundOutDevice";

}  // namespace vesk::transcriber
