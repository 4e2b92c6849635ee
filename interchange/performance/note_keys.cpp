/*
 * Finds the MIDI key at which a written note sounds. A staff-measure is read in one go into a
 * table, in time order, so that accidentals carry on to later notes; a note outside the table is
 * worked out singly. Both ways follow ties back to the struck note, so a chain keeps one key.
 */
#include "interchange/performance/note_keys.h"

#include <algorithm>
#include <array>

#include "interchange/performance/performance_time.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

int ClampKey(int pitch) {
    return std::clamp(pitch, 0, PitchCount - 1);
}

/// A drum is named by its step and its own accidental; keys and octave lines do not apply.
bool IsDrum(const Note& note) {
    return !note.GetStaffMeasure() || note.event->GetStaffType() == StaffType::Percussion;
}

const Note& StruckNote(const Note& note) {
    const Note* struck = &note;
    while (const Note* source = struck->TieSource()) struck = source;
    return *struck;
}

}  // namespace

int SoundingKey(const Note& note) {
    const Note& struck = StruckNote(note);
    return ClampKey(IsDrum(struck) ? struck.MidiPitch() : struck.PlayedPitch(struck.event->MainEvent()->OctaveShift()));
}

// Built once from the markings as they stand; a staff-measure counts as touched even where the
// marking covers only part of it.
RangeIndex::RangeIndex(const Score& score, RangeKind kind) : kind_(kind) {
    for (const RangeMarking& marking : score.rangeMarkings[kind]) {
        if (!marking.IsInScore()) continue;
        const StaffMeasure& start = *marking.Start().staffMeasure;
        // Both end measures count: from 3 to 5 makes 3.
        const int count = marking.End().staffMeasure->MeasureIndex() - start.MeasureIndex() + 1;
        ForEachStaffMeasure(score, {start.MeasureIndex(), count, start.StaffIndex(), 1},
                            [&](const StaffMeasure& staffMeasure) { touched_.insert(&staffMeasure); });
    }
}

const RangeMarking* RangeIndex::Over(const Chord& chord) const {
    const StaffMeasure* staffMeasure = chord.GetStaffMeasure();
    // The set only rules staff-measures out; within one, the score settles by x whether the
    // marking lies over the chord.
    return touched_.contains(staffMeasure) ? chord.GetScore()->FindRangeMarkingAt(kind_, *staffMeasure, chord.x)
                                           : nullptr;
}

void NoteKeys::Read(const StaffMeasure& staffMeasure, Key key) {
    keys_.clear();
    // As the editor reads them: an accidental holds on its step for the rest of the measure in its own voice.
    const KeySignature inKey(key);
    // One copy for each voice, all in the given key; an entry left out would not start from it.
    std::array<KeySignature, VoiceCount> ofVoice{inKey, inKey, inKey, inKey};
    for (const TimedChord& timed : ChordsInTime(staffMeasure)) {
        KeySignature& accidentals = ofVoice[static_cast<size_t>(timed.chord->voice->number)];
        const RangeMarking* octaveLine = octaveLines_.Over(*timed.chord);
        const int shift = octaveLine ? octaveLine->OctaveShift() * SemitonesPerOctave : 0;
        ForEachEvent(*timed.chord, [&](const Event& event) {
            for (const Note& note : event.notes) {
                if (note.IsRest()) continue;
                keys_[&note] =
                    ClampKey(IsDrum(note) ? note.MidiPitch() : accidentals.Apply(note.GetSpelling()) + shift);
            }
        });
    }
}

int NoteKeys::KeyOf(const Note& note) const {
    const Note& struck = StruckNote(note);
    const auto known = keys_.find(&struck);
    // A note tied over the bar line was struck in another measure, so the table does not hold its
    // source.
    return known != keys_.end() ? known->second : SoundingKey(struck);
}

}  // namespace varnelo
