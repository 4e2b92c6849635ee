/*
 * Translates between MIDI pitches and written spellings with two tables, letter to semitone and
 * semitone to letter, that must agree with each other. SpellPitch and DiatonicToMidi are the two
 * directions: for pitches 0 to 127, a spelling from the first gives the same pitch back in the
 * second when there is no octave shift.
 */
#include "score/model/theory/pitch.h"

#include <algorithm>
#include <array>
#include <string>

namespace varnelo {

namespace {

constexpr std::array<int, StepsPerOctave> SemitoneOfLetter{0, 2, 4, 5, 7, 9, 11};
/// A black key belongs to the letter below it.
constexpr std::array<int, SemitonesPerOctave> LetterOfSemitone{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

}  // namespace

int ClampStep(int step) {
    // Step 74 is the G of pitch 127. The unset step 75 is lowered to 74 here, whereas
    // DiatonicToMidi accepts it.
    return std::clamp(step, 0, HighestStep);
}

int Alteration(Accidental accidental) {
    switch (accidental) {
        case Accidental::DoubleFlat:
            return -2;
        case Accidental::Flat:
            return -1;
        case Accidental::Sharp:
            return 1;
        case Accidental::DoubleSharp:
            return 2;
        // `None` adds nothing here, so the accidental in force must be looked up beforehand.
        default:
            return 0;
    }
}

bool IsBlackKey(int pitch) {
    const int semitone = std::max(pitch, 0) % SemitonesPerOctave;
    // Semitone 6 belongs to F, which is 5; the difference marks a black key.
    return SemitoneOfLetter[LetterOfSemitone[semitone]] != semitone;
}

int DiatonicToMidi(int step, int octaveShift, Accidental accidental) {
    step = std::clamp(step, 0, UnsetStep);
    const int octave = step / StepsPerOctave + octaveShift;
    return std::max(octave * SemitonesPerOctave + SemitoneOfLetter[step % StepsPerOctave] + Alteration(accidental), 0);
}

Spelling SpellPitch(int pitch, Accidental preference) {
    pitch = std::max(pitch, 0);
    const int step = pitch / SemitonesPerOctave * StepsPerOctave + LetterOfSemitone[pitch % SemitonesPerOctave];
    if (!IsBlackKey(pitch)) return {step, Accidental::Natural};
    // Pitch 61 is C sharp on step 35 or D flat on step 36. The step above stays in the octave
    // because B has no black key.
    return Alteration(preference) < 0 ? Spelling{step + 1, Accidental::Flat} : Spelling{step, Accidental::Sharp};
}

WideString PitchName(int pitch, bool sharps) {
    constexpr std::wstring_view Letters = L"CDEFGAB";
    const Spelling spelling = SpellPitch(pitch, sharps ? Accidental::Sharp : Accidental::Flat);
    WideString name(1, Letters[spelling.step % StepsPerOctave]);
    if (IsBlackKey(pitch)) name += sharps ? L'#' : L'b';
    return name + std::to_wstring(pitch / SemitonesPerOctave - 1);
}

std::wstring_view PitchClassName(int pitchClass) {
    static constexpr std::array<std::wstring_view, SemitonesPerOctave> Names{L"C",  L"C#", L"D",  L"D#", L"E",  L"F",
                                                                             L"F#", L"G",  L"G#", L"A",  L"A#", L"B"};
    return pitchClass >= 0 && pitchClass < SemitonesPerOctave ? Names[pitchClass] : L"";
}

}  // namespace varnelo
