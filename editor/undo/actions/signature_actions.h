#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// A new clef, key or time signature runs on up to the next different one. Keys and transpositions are repeated on the
// linked staves.

/// What becomes of the notes under a new key. By default they stay as they are written.
struct KeyChange {
    /// The notes keep their pitches, moved by the semitones.
    bool adjustNotes = false;
    int semitones = 0;
};

/// The pitches stay, unless `moveNotes` keeps the notes on their lines. The clef of another type of staff changes the
/// type.
Action NewSetClefAction(Score& score, StaffMeasure& staffMeasure, Clef clef, bool moveNotes = false);

// These three answer null when nothing would change.
Action MakeSetKeySignatureAction(Score& score, StaffMeasure& staffMeasure, Key key, KeyChange change = {});
/// On every staff but percussion.
Action NewKeyChangeGroup(Score& score, Measure& measure, Key key, KeyChange change = {});
Action MakeSetTimeSignatureAction(Score& score, Measure& measure, TimeSignature signature);

/// Pours the music from that bar on into bars of their nominal length; null unless strict formatting is active.
Action MakeAutoFormatAction(Score& score, Measure& measure);
/// The two before as one step.
Action NewUpdateTimeSignatureAction(Score& score, Measure& measure, TimeSignature signature);
Action NewSetStrictAutoFormatAction(Score& score, bool on);

Action NewTransposeAction(Score& score, int semitones, const ScoreRange& range = {});

enum class TransposeDirection { Nearest = 0, Up = 1, Down = 2 };

/// From one tonic to the other; of two ways that are equally near, down.
int SemitonesBetweenKeys(Key from, Key to, TransposeDirection direction);
/// Moves the notes of every staff-measure from its own key to this one, which it gets too with `changeKeys`.
Action NewTransposeToKeyAction(Score& score, Key key, TransposeDirection direction, bool changeKeys,
                               const ScoreRange& range = {});

}  // namespace varnelo
