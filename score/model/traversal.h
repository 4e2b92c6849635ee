#pragma once

#include "score/model/score.h"

// Walks over a score, a measure, a staff-measure or a voice. The order is always measures, staves, voices, events,
// notes. A visitor may change what it is given but must not add or remove records of the lists being walked.
namespace varnelo {

template <class Visitor>
void ForEachStaffMeasure(const Score& score, const ScoreRange& range, Visitor&& visit) {
    for (Measure& measure : score.measures.Slice(range.firstMeasure, range.measureCount)) {
        for (StaffMeasure& staffMeasure : measure.staffMeasures.Slice(range.firstStaff, range.staffCount)) {
            visit(staffMeasure);
        }
    }
}

template <class Visitor>
void ForEachStaffMeasure(const Score& score, Visitor&& visit) {
    ForEachStaffMeasure(score, ScoreRange{}, visit);
}

/// Nothing for a staff that is out of the score.
template <class Visitor>
void ForEachStaffMeasure(const Staff& staff, Visitor&& visit) {
    if (const Score* score = staff.GetScore()) {
        ForEachStaffMeasure(*score, {.firstStaff = staff.index, .staffCount = 1}, visit);
    }
}

template <class Visitor>
void ForEachStaffMeasure(const Measure& measure, Visitor&& visit) {
    for (StaffMeasure& staffMeasure : measure.staffMeasures) visit(staffMeasure);
}

template <class Visitor>
void ForEachVoice(const Voice& voice, Visitor&& visit) {
    visit(voice);
}

template <class Visitor>
void ForEachVoice(const StaffMeasure& staffMeasure, Visitor&& visit) {
    for (const Voice& voice : staffMeasure.voices) visit(voice);
}

template <class Scope, class Visitor>
void ForEachVoice(const Scope& scope, Visitor&& visit) {
    ForEachStaffMeasure(scope, [&](StaffMeasure& staffMeasure) {
        for (Voice& voice : staffMeasure.voices) visit(voice);
    });
}

template <class Scope, class Visitor>
void ForEachChord(const Scope& scope, Visitor&& visit) {
    ForEachVoice(scope, [&](const Voice& voice) {
        for (Chord& chord : voice.events) visit(chord);
    });
}

/// Calls `visit(chord, tick)` with the rounded ticks of the chords before it in its voice and measure.
template <class Scope, class Visitor>
void ForEachTimedChord(const Scope& scope, Visitor&& visit) {
    ForEachVoice(scope, [&](const Voice& voice) {
        int tick = 0;
        for (Chord& chord : voice.events) {
            visit(chord, tick);
            tick += chord.RoundedTicks();
        }
    });
}

/// In the order they are played: the grace events, then the chord.
template <class Visitor>
void ForEachEvent(const Chord& chord, Visitor&& visit) {
    for (int depth = chord.graces.Count() - 1; depth >= 0; --depth) visit(static_cast<Event&>(chord.graces[depth]));
    visit(static_cast<Event&>(*chord.MainEvent()));
}

template <class Scope, class Visitor>
void ForEachEvent(const Scope& scope, Visitor&& visit) {
    ForEachChord(scope, [&](const Chord& chord) { ForEachEvent(chord, visit); });
}

/// Grace notes and the notes of rests included.
template <class Scope, class Visitor>
void ForEachNote(const Scope& scope, Visitor&& visit) {
    ForEachEvent(scope, [&](const Event& event) {
        for (Note& note : event.notes) visit(note);
    });
}

}  // namespace varnelo
