#pragma once

#include <cstdint>
#include <string_view>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

// A step is a diatonic degree, seven to the octave from the C of MIDI note 0. A pitch is a MIDI note number.

inline constexpr int StepsPerOctave = 7;
inline constexpr int SemitonesPerOctave = 12;
inline constexpr int MiddleCStep = 35;
inline constexpr int HighestStep = 74;
/// The step of a note that was never given one.
inline constexpr int UnsetStep = 75;
inline constexpr int PitchCount = 128;

/// `None` means that nothing is written and the accidental in force applies.
enum class Accidental : int32_t { Flat = 0, Natural = 1, Sharp = 2, None = 3, DoubleSharp = 4, DoubleFlat = 5 };

struct Spelling {
    int step = MiddleCStep;
    Accidental accidental = Accidental::None;

    bool operator==(const Spelling&) const = default;
};

int ClampStep(int step);
/// The semitones that an accidental adds.
int Alteration(Accidental accidental);
bool IsBlackKey(int pitch);

/// Never below 0.
int DiatonicToMidi(int step, int octaveShift, Accidental accidental);
/// A white key is spelled natural; a black key flat when that is preferred, else sharp.
Spelling SpellPitch(int pitch, Accidental preference);
inline Spelling MidiToDiatonic(int pitch) {
    return SpellPitch(pitch, Accidental::Sharp);
}

/// Such as "C#4" or "Db4".
WideString PitchName(int pitch, bool sharps);
/// "C" to "B" with sharps for 0 to 11, else empty.
std::wstring_view PitchClassName(int pitchClass);

}  // namespace varnelo
