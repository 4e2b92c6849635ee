/*
 * Computes with keys as a signed count of fifths and tracks the accidentals in force while notes
 * are read or written. KeySignature fills its table from the key once; Apply then changes single
 * steps, and ResolveAccidental only compares with the table. Notes must therefore pass in the
 * order of the music, and returning to the key alone takes a new object.
 */
#include "score/model/theory/key_signature.h"

#include <algorithm>
#include <cstdlib>

namespace varnelo {

namespace {

constexpr int MaxAccidentals = 7;

int TableIndex(int step) {
    return std::clamp(step, 0, UnsetStep);
}

}  // namespace

int KeyFifths(Key key) {
    const int code = static_cast<int>(key);
    if (code < 0 || code >= KeyCount) return 0;
    // The flat keys come after the seven sharp ones, so F with code 8 gives 7 - 8 = -1.
    return code <= MaxAccidentals ? code : MaxAccidentals - code;
}

Key KeyFromFifths(int fifths) {
    // The remainder keeps its sign, hence a correction on both sides: 8 becomes -4, A flat, and -8
    // becomes 4, E.
    fifths %= SemitonesPerOctave;
    if (fifths > MaxAccidentals) fifths -= SemitonesPerOctave;
    if (fifths < -MaxAccidentals) fifths += SemitonesPerOctave;
    return static_cast<Key>(fifths < 0 ? MaxAccidentals - fifths : fifths);
}

int KeyAccidentalCount(Key key) {
    return std::abs(KeyFifths(key));
}

Accidental KeyAccidental(Key key) {
    return KeyFifths(key) < 0 ? Accidental::Flat : Accidental::Sharp;
}

bool KeyAltersStep(Key key, int step) {
    // Where the letters C to B stand in the order of the sharps; the flats come in the opposite order.
    static constexpr std::array<int, StepsPerOctave> SharpRank{1, 3, 5, 0, 2, 4, 6};
    const int rank = SharpRank[TableIndex(step) % StepsPerOctave];
    const int fifths = KeyFifths(key);
    // With one flat only B, of rank 6, passes: 6 - 6 < 1.
    return fifths >= 0 ? rank < fifths : MaxAccidentals - 1 - rank < -fifths;
}

Key TransposeKey(Key key, int fifths) {
    return KeyFromFifths(KeyFifths(key) + fifths);
}

int KeyAccidentalPosition(Clef clef, int index, Key key) {
    struct Places {
        std::array<int, MaxAccidentals> sharps;
        std::array<int, MaxAccidentals> flats;
    };
    static constexpr std::array<Places, 4> PlacesByClef{{
        {{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}},   // Treble
        {{6, 3, 7, 4, 1, 5, 2}, {2, 5, 1, 4, 0, 3, -1}},  // Bass
        {{7, 4, 8, 5, 2, 6, 3}, {3, 6, 2, 5, 1, 4, 0}},   // Alto
        {{2, 6, 3, 7, 4, 8, 5}, {5, 8, 4, 7, 3, 6, 2}},   // Tenor
    }};
    const auto row = static_cast<size_t>(clef);
    const Places& places = row < PlacesByClef.size() ? PlacesByClef[row] : PlacesByClef.front();
    return (KeyFifths(key) < 0 ? places.flats : places.sharps)[std::clamp(index, 0, MaxAccidentals - 1)];
}

KeySignature::KeySignature(Key key) : key_(key) {
    for (int letter = 0; letter < StepsPerOctave; ++letter) {
        // Steps that the key leaves alone hold `Natural` rather than `None`, so that Apply has a
        // definite accidental to compute the pitch from.
        const Accidental accidental = KeyAltersStep(key, letter) ? KeyAccidental(key) : Accidental::Natural;
        for (int step = letter; step <= UnsetStep; step += StepsPerOctave) inForce_[step] = accidental;
    }
}

Accidental KeySignature::InForce(int step) const {
    return inForce_[TableIndex(step)];
}

int KeySignature::Apply(Spelling written) {
    // Only this step changes; the same letter in other octaves keeps its accidental.
    if (written.accidental != Accidental::None) inForce_[TableIndex(written.step)] = written.accidental;
    return DiatonicToMidi(written.step, 0, InForce(written.step));
}

Spelling KeySignature::ResolveAccidental(int pitch, Accidental preference) const {
    const Accidental ofKey = KeyAccidental(key_);
    if (preference == Accidental::None) {
        preference = ofKey;
    } else if (preference == Accidental::Natural) {
        preference = ofKey == Accidental::Sharp ? Accidental::Flat : Accidental::Sharp;
    }
    Spelling spelling = SpellPitch(pitch, preference);
    spelling.step = TableIndex(spelling.step);
    // In G, pitch 66 is an F with nothing written, while 65 needs a natural.
    if (InForce(spelling.step) == spelling.accidental) spelling.accidental = Accidental::None;
    return spelling;
}

}  // namespace varnelo
