#pragma once

#include "editor/undo/journal/journal.h"
#include "score/model/editing/range_edits.h"

namespace varnelo {

// Records that come into the score, leave it or change their place in it. A record that is taken out stays the same
// object, because later actions point at it, and is destroyed only if it is still out when the journal is.

// Each takes a record that is in the score out of it and puts it back, in turn, and touches what that changes.
Exchange Presence(Journal& journal, ScorePart& part);
Exchange Presence(Journal& journal, Staff& staff);
Exchange Presence(Journal& journal, DrumKit& kit);
Exchange Presence(Journal& journal, Chord& chord);
Exchange Presence(Journal& journal, GraceEvent& grace);
Exchange Presence(Journal& journal, Note& note);
Exchange Presence(Journal& journal, Tie& tie);
Exchange Presence(Journal& journal, PitchBend& bend);
Exchange Presence(Journal& journal, Articulation& articulation);
Exchange Presence(Journal& journal, Slide& slide);
Exchange Presence(Journal& journal, TextItem& lyric);
Exchange Presence(Journal& journal, Tuplet& tuplet);
Exchange Presence(Journal& journal, AttachedObject& object);
Exchange Presence(Journal& journal, SimileMark& mark);
Exchange Presence(Journal& journal, Slur& slur);
Exchange Presence(Journal& journal, NoteLink& link);
Exchange Presence(Journal& journal, RangeMarking& marking);
Exchange Presence(Journal& journal, MeasureSpan& span);
/// For a run of measures.
Exchange Presence(Journal& journal, int firstMeasure, int count);

/// For a record that has just been put into the score. Its measure must have been touched before that.
template <class Record>
Record& Added(Journal& journal, Record& record) {
    journal.Record(Presence(journal, record));
    return record;
}

template <class Record>
void Remove(Journal& journal, Record& record) {
    journal.Apply(Presence(journal, record));
}

/// Removes the record that a pointer holds, if there is one.
template <class Pointer>
void RemoveIfAny(Journal& journal, const Pointer& record) {
    if (record) Remove(journal, *record);
}

/// The measures of its ends, and those whose notes it changes.
void TouchMarking(Journal& journal, const RangeMarking& marking);

/// Applies the edits and records that they were.
void ApplyEdits(Journal& journal, TrimEntries edits);
void RecordEdits(Journal& journal, TrimEntries edits);
void ApplySpanChange(Journal& journal, SpanChange change);
void SetTupletRange(Journal& journal, Tuplet& tuplet, TupletRange range);

/// The object keeps its position.
void MoveObject(Journal& journal, AttachedObject& object, StaffMeasure& destination);
/// The other end comes along when this one would pass it.
void MoveMarkingEnd(Journal& journal, const MarkingEnd& end, StaffMeasure& destination, float x);
/// With all that is glued to it. The chords of a tuplet must keep their order all along.
void MoveChord(Journal& journal, Chord& chord, Voice& destination, int index, float x);

}  // namespace varnelo
