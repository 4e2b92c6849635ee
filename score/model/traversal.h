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

// A long score is many times larger than the processor's cache. A pass that does little with each chord would wait for
// every chord and note in turn, so the passes over all of them ask for what they will read next while they work.

/// Asks the processor for a record without waiting for it. Only a hint: nothing else changes.
template <class Record>
void Prefetch(const Record& record) {
    constexpr size_t CacheLine = 64;
    const auto* bytes = reinterpret_cast<const char*>(&record);
    for (size_t offset = 0; offset < sizeof(Record); offset += CacheLine) __builtin_prefetch(bytes + offset);
}

/// The chords of a voice, while the chord two places on and the notes of the next one are fetched.
template <class Visitor>
void ForEachChordFetchingAhead(const Voice& voice, Visitor&& visit) {
    const OwnedList<Chord>& chords = voice.events;
    for (int index = 0; index < chords.Count(); ++index) {
        if (const Chord* later = chords.At(index + 2)) Prefetch(*later);
        if (const Chord* next = chords.At(index + 1)) {
            for (const Note& note : next->notes) Prefetch(note);
        }
        visit(chords[index]);
    }
}

/// The next one in the order of the music, staff by staff and then measure by measure; null after the last.
inline const StaffMeasure* FollowingStaffMeasure(const StaffMeasure& staffMeasure) {
    const Measure& measure = *staffMeasure.measure;
    if (const StaffMeasure* below = measure.staffMeasures.At(staffMeasure.StaffIndex() + 1)) return below;
    const Measure* next = measure.score ? measure.score->measures.At(measure.index + 1) : nullptr;
    return next ? next->staffMeasures.First() : nullptr;
}

/// For a pass over the staff-measures in the order of the music, as each one starts: fetches the first chords of the
/// next one, and the one after that, so that ForEachChordFetchingAhead does not start cold in every voice.
inline void FetchAhead(const StaffMeasure& staffMeasure) {
    const StaffMeasure* next = FollowingStaffMeasure(staffMeasure);
    if (!next) return;
    if (const StaffMeasure* after = FollowingStaffMeasure(*next)) Prefetch(*after);
    for (const Voice& voice : next->voices) {
        for (const Chord& chord : voice.events.Slice(0, 2)) Prefetch(chord);
    }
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
