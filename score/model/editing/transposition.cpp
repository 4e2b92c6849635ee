/*
 * Moves the notes of staff-measures by semitones and spells them again in the current key, and
 * works out how far they can move. Pitches are read through a running KeySignature in the written
 * key, while a second one in the present key chooses the new steps and accidentals. Both run along
 * a voice in note order, so accidentals met earlier count for later notes. Transposing does not
 * check the room itself; it only clamps to valid pitches.
 */
#include "score/model/editing/transposition.h"

#include <algorithm>

#include "score/model/instruments/general_midi.h"
#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// From the flat on the lowest position of the staff to the sharp on the highest.
PitchRange RangeOfClef(Clef clef) {
    return {DiatonicToMidi(StepOfStaffPosition(LowestStaffPosition, clef), 0, Accidental::Flat),
            DiatonicToMidi(StepOfStaffPosition(HighestStaffPosition, clef), 0, Accidental::Sharp)};
}

/// Calls `visit(note, pitch)` for the notes of a voice in order. The visitor may change the note.
template <class Visitor>
void ForEachPitch(const Voice& voice, Key key, Visitor visit) {
    KeySignature accidentals(key);
    ForEachNote(voice, [&](Note& note) {
        if (!note.event->IsRest()) visit(note, accidentals.Apply(note.GetSpelling()));
    });
}

void Respell(Note& note, int pitch, KeySignature& accidentals, Clef clef) {
    // A sharp below the lowest position would leave the staff where the flat does not.
    if (IsBlackKey(pitch) && pitch <= RangeOfClef(clef).lowest) note.spellingPreference = Accidental::Flat;
    // Both notes of a tie must land on one step.
    if (Note* second = note.tie ? note.tie->SecondNote() : nullptr)
        second->spellingPreference = note.spellingPreference;

    // Applying the chosen spelling at once lets the next note of the voice be resolved against the
    // accidentals now in force.
    const Spelling spelling = accidentals.ResolveAccidental(pitch, note.spellingPreference);
    accidentals.Apply(spelling);
    note.step = spelling.step;
    note.accidental = spelling.accidental;
}

}  // namespace

TranspositionRoom GetTranspositionRoom(const StaffMeasure& staffMeasure) {
    const PitchRange range = RangeOfClef(staffMeasure.clef);
    // The bounds start swapped, so a first pitch inside the range replaces both, and without notes
    // the room is the full width each way. A clef range of 60 to 81 with pitches from 64 to 76
    // gives down -4 and up 5.
    PitchRange used{range.highest, range.lowest};
    for (const Voice& voice : staffMeasure.voices) {
        ForEachPitch(voice, staffMeasure.key, [&](const Note&, int pitch) {
            used = {std::min(used.lowest, pitch), std::max(used.highest, pitch)};
        });
    }
    return {range.lowest - used.lowest, range.highest - used.highest};
}

TranspositionRoom TranspositionRange(const Score& score, const ScoreRange& range) {
    TranspositionRoom room;
    ForEachStaffMeasure(score, range, [&](const StaffMeasure& staffMeasure) {
        if (staffMeasure.GetStaffType() == StaffType::Percussion) return;
        const TranspositionRoom own = GetTranspositionRoom(staffMeasure);
        // Down is negative while the notes fit, so the tighter limits are the larger down and the
        // smaller up: {-4, 5} with {-7, 2} leaves {-4, 2}.
        room = {std::max(room.down, own.down), std::min(room.up, own.up)};
    });
    return room;
}

void Transpose(StaffMeasure& staffMeasure, Key writtenKey, int semitones) {
    if (staffMeasure.GetStaffType() == StaffType::Percussion) return;
    for (Voice& voice : staffMeasure.voices) {
        if (voice.IsEmpty()) continue;
        KeySignature accidentals(staffMeasure.key);
        ForEachPitch(voice, writtenKey, [&](Note& note, int pitch) {
            Respell(note, std::clamp(pitch + semitones, 0, PitchCount - 1), accidentals, staffMeasure.clef);
        });
        // New spellings can change which note has the lower step. Tablature is left out because
        // its notes are ordered by string.
        if (staffMeasure.GetStaffType() != StaffType::Tablature) {
            ForEachEvent(voice, [](Event& event) {
                event.notes.StableSort([](const Note& a, const Note& b) { return a.step < b.step; });
            });
        }
        voice.MarkDirty();
    }
}

void TransposeFollowing(StaffMeasure& first, Key writtenKey, int semitones, const StaffMeasure* stop) {
    for (StaffMeasure* current = &first; current && current != stop && current->key == first.key;
         current = current->Next()) {
        Transpose(*current, writtenKey, semitones);
    }
}

void TransposeAll(Score& score, int semitones, const ScoreRange& range) {
    ForEachStaffMeasure(score, range,
                        [&](StaffMeasure& staffMeasure) { Transpose(staffMeasure, staffMeasure.key, semitones); });
}

}  // namespace varnelo
