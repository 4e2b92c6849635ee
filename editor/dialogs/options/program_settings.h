#pragma once

#include <windows.h>

#include "score/model/markings/chord_symbol.h"
#include "score/model/namespace.h"
#include "score/model/theory/duration.h"
#include "vesk/core/user_setting.h"

// What the program options store. The sound card and the plug-in folders are the audio library's, and the marking of
// notes out of range is the engraver's.

namespace varnelo {

/// Stored as the MIDI input device when notes are played on the computer's keys.
inline constexpr wchar_t ComputerKeyboardName[] = L"Computertoetsenbord";

inline constexpr int MinTempo = 5;
inline constexpr int MaxTempo = 280;
/// The range of the metronome's volume controls, in decibels.
inline constexpr int8_t MinMetronomeDb = -48;
inline constexpr int8_t MaxMetronomeDb = 12;

namespace setting {

inline constexpr UserSetting<COLORREF> EditorBackground{L"EditorBackgroundRGBColor", 15703315};
/// A ChordDisplay.
inline constexpr UserSetting<int> NewChordDisplay{L"ChordFlag", static_cast<int>(ChordDisplay::Diagram)};
inline constexpr UserSetting<bool> ShowStartScreen{L"ShowStartScreen", true};
/// Whether a score that opens beams its new notes automatically; the last choice of any score.
inline constexpr UserSetting<bool> AutoBeamMode{L"AutoBeamMode", true};

inline constexpr UserSetting<WideString> MidiOutputDevice{L"szMidiOutputDevice"};
/// Empty for none.
inline constexpr UserSetting<WideString> MidiInputDevice{L"szMidiInputDeviceName"};
/// A DurationCode; see ReadMidiInputQuantization.
inline constexpr UserSetting<int> MidiInputQuantization{L"MidiInputQuantization", -1};
inline constexpr UserSetting<bool> MidiInputSplit{L"MidiInputSplit", false};
inline constexpr UserSetting<int> MidiInputSplitPitch{L"MidiInputSplitSemitone", 60};

inline constexpr UserSetting<int> MetronomeTempo{L"MetronomeTempo", 120};
/// Clicks to a beat, 1 to 8.
inline constexpr UserSetting<int> MetronomeSubdivisions{L"MetronomeSubdivisions", 1};
/// For MetronomeSettings::SetMetreChoice.
inline constexpr UserSetting<int> MetronomeMetreChoice{L"MetronomeBeatsPerBar", 2};
// In decibels; pass them through ClampDecibels.
inline constexpr UserSetting<int> MetronomeMasterVolume{L"MetronomeMasterVolume", -3};
inline constexpr UserSetting<int> MetronomeAccentVolume{L"MetronomeAccentVolume", -3};
inline constexpr UserSetting<int> MetronomeBeatVolume{L"MetronomeBeatVolume", -3};
inline constexpr UserSetting<int> MetronomeClickVolume{L"MetronomeClickVolume", -3};

}  // namespace setting

/// A quarter note unless the setting names a length from a whole note to a sixty-fourth.
inline DurationCode ReadMidiInputQuantization() {
    const auto code = static_cast<DurationCode>(setting::MidiInputQuantization.Read());
    return code >= DurationCode::Whole && code <= DurationCode::SixtyFourth ? code : DurationCode::Quarter;
}

}  // namespace varnelo
