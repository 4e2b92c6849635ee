/*
 * Copies a measure's plain values and later writes back those that differ. The constructor walks
 * down from the measure through its staff-measures to events, notes and lyrics, and stores a
 * pointer to each record beside its values. Restoring goes through these lists, and each state
 * compares before it writes, so that unchanged records are not marked for layout again. Which
 * records the measure holds is not restored here: the journal's exchanges must have put them back
 * first.
 */
#include "editor/undo/journal/measure_state.h"

#include "score/model/traversal.h"

namespace varnelo {
namespace {

template <class State>
void RestoreAll(const std::vector<State>& states) {
    for (const State& state : states) state.Restore();
}

}  // namespace

MeasureState::MeasureState(Measure& measure) : measure_(&measure), properties_(measure) {
    for (StaffMeasure& staffMeasure : measure.staffMeasures) Capture(staffMeasure);
}

void MeasureState::Capture(StaffMeasure& staffMeasure) {
    signatures_.push_back({&staffMeasure, staffMeasure.clef, staffMeasure.key});
    for (AttachedObject* object : staffMeasure.AllObjects()) objects_.push_back({object, *object});
    // The anchor is stored as a `Place`, which has no room for `opening`, so that goes beside it.
    for (const MarkingEnd& end : staffMeasure.MarkingEnds())
        ends_.push_back({end, &staffMeasure, end.Anchor(), end.Anchor().opening});
    ForEachEvent(staffMeasure, [&](Event& event) { Capture(event); });
}

void MeasureState::Capture(Event& event) {
    const Chord* chord = event.AsChord();
    // Only a chord's x is kept; other events get 0, which `Restore` does not read.
    events_.push_back({&event, event, chord ? chord->x : 0});
    for (int index = 0; index < event.notes.Count(); ++index) {
        notes_.push_back({&event.notes[index], event.notes[index], index});
    }
    if (!chord) return;
    for (TextItem& lyric : chord->lyrics) lyrics_.push_back({&lyric, lyric});
}

void MeasureState::Restore() const {
    RestoreAll(signatures_);
    RestoreAll(events_);
    RestoreAll(notes_);
    RestoreAll(objects_);
    RestoreAll(lyrics_);
    RestoreAll(ends_);
    RestoreProperties();
}

void MeasureState::RestoreProperties() const {
    Measure& measure = *measure_;
    MeasureProperties& present = measure;
    if (present == properties_) return;
    // These two go through their setters if they differ. The assignment below then copies the
    // whole set, so that it ends equal to the captured one.
    if (measure.timeSignature != properties_.timeSignature) measure.SetTimeSignature(properties_.timeSignature);
    if (measure.multiMeasureLength != properties_.multiMeasureLength) {
        measure.SetMultiMeasureLength(properties_.multiMeasureLength);
    }
    present = properties_;
    measure.InvalidateLayout();
}

void MeasureState::SignatureState::Restore() const {
    SetSignature(*staffMeasure, clef, key);
}

void MeasureState::EventState::Restore() const {
    Chord* chord = event->AsChord();
    EventProperties& present = *event;
    if (present == properties && (!chord || chord->x == x)) return;
    present = properties;
    if (chord) chord->x = x;
    event->layout.MarkAll();
    event->MarkDirty();
}

// States come in ascending index, so each move settles one place from the front. With C E G stored
// and G C E present, C moves by -1, then E by -1, and G is already last. A note without an event,
// or whose index is beyond the event's present count, gets its properties but is not moved.
void MeasureState::NoteState::Restore() const {
    NoteProperties& present = *note;
    OwnedList<Note>* siblings = note->event && index < note->event->notes.Count() ? &note->event->notes : nullptr;
    const int presentIndex = siblings ? siblings->IndexOf(*note) : index;
    if (present == properties && presentIndex == index) return;
    present = properties;
    if (siblings) siblings->Move(presentIndex, 1, index - presentIndex);
    note->MarkDirty();
}

template <class Record>
void MeasureState::PlaceState<Record>::Restore() const {
    if (Place(*record) == place) return;
    static_cast<Attachment&>(*record) = place.ToAttachment();
    record->MarkDirty();
}

void MeasureState::EndState::Restore() const {
    SpanAnchor& anchor = end.Anchor();
    // An end that now lies in another staff-measure is left alone, as bringing it back is the work
    // of an exchange.
    if (anchor.staffMeasure != staffMeasure || (Place(anchor) == place && anchor.opening == opening)) return;
    anchor.opening = opening;
    end.SetPosition(place.ToAttachment());
}

void SetSignature(StaffMeasure& staffMeasure, Clef clef, Key key) {
    if (staffMeasure.clef == clef && staffMeasure.key == key) return;
    staffMeasure.clef = clef;
    staffMeasure.key = key;
    staffMeasure.MarkAllVoicesDirty();
    // What the next one shows at its start depends on this one.
    for (StaffMeasure* shown : {&staffMeasure, staffMeasure.Next()}) {
        if (!shown) continue;
        shown->clefLayout.Free();
        shown->keyLayout.Free();
        shown->MarkDirty();
    }
}

}  // namespace varnelo
