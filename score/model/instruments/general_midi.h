#pragma once

#include <string_view>

namespace varnelo {

inline constexpr int ProgramCount = 128;
inline constexpr int ProgramsPerFamily = 8;
inline constexpr int ProgramFamilyCount = ProgramCount / ProgramsPerFamily;

/// MIDI pitches, both ends included.
struct PitchRange {
    int lowest = 0;
    int highest = 127;

    bool Contains(int pitch) const { return pitch >= lowest && pitch <= highest; }
};

// Programs count from 0. A name is empty for a number that has none, and is always followed by a terminator.

std::wstring_view ProgramName(int program);
std::wstring_view ProgramFamilyName(int family);
/// The sounding pitches that the real instrument can play; every pitch for an unknown program.
PitchRange ProgramRange(int program);
/// The instrument on a note (27 to 87) of the percussion channel.
std::wstring_view DefaultPercussionName(int note);

}  // namespace varnelo
