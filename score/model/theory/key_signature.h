#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "score/model/theory/clef.h"
#include "score/model/theory/pitch.h"

namespace varnelo {

/// Named after the major key: one to seven sharps, then one to seven flats.
enum class Key : int32_t { C = 0, G, D, A, E, B, FSharp, CSharp, F, BFlat, EFlat, AFlat, DFlat, GFlat, CFlat };
inline constexpr int KeyCount = 15;

/// Sharps count as positive, flats as negative.
int KeyFifths(Key key);
/// Beyond seven sharps or flats the enharmonic key is taken.
Key KeyFromFifths(int fifths);
int KeyAccidentalCount(Key key);
/// `Flat` for the flat keys, `Sharp` for the others.
Accidental KeyAccidental(Key key);
bool KeyAltersStep(Key key, int step);
Key TransposeKey(Key key, int fifths);
/// The staff position of the index-th accidental (0 to 6). Clefs without places of their own use the treble's.
int KeyAccidentalPosition(Clef clef, int index, Key key);

/// The accidental in force on every step: at first those of a key, then as the notes of a measure change them.
class KeySignature {
public:
    explicit KeySignature(Key key);

    Accidental InForce(int step) const;

    /// Reads a written note: its accidental, if it has one, comes into force. Answers its pitch.
    int Apply(Spelling written);
    /// How a pitch must be written at this point; the accidental is `None` when the one in force will do. On a black
    /// key, a preference of `None` follows the key and `Natural` goes against it. `Apply` the answer to commit it.
    Spelling ResolveAccidental(int pitch, Accidental preference = Accidental::None) const;

private:
    Key key_;
    std::array<Accidental, UnsetStep + 1> inForce_;
};

}  // namespace varnelo
