/*
 * Takes a chord with its grace events out of a voice and can put it back where it stood. Whatever
 * refers to those events from outside is cut first, and each cut records the old state before
 * changing it. Restoring inserts the chord, then undoes the tuplet trim, then replays the records.
 */
#include "score/model/editing/removal.h"

#include "score/model/traversal.h"

namespace varnelo {

void EventConnections::Cut(Event& event) {
    while (!event.slurs.empty()) {
        Slur& slur = *event.slurs.back();
        // Both ends are stored first, and Detach must drop the slur from this list or the loop
        // would not end.
        slurs_.push_back({&slur, slur.first, slur.last});
        slur.Detach();
    }
    for (Note& note : event.notes) {
        for (const DetachedNoteLink& link : note.DetachLinks()) links_.push_back(link);
    }
    // A stored object may be glued to an event of any staff, and so may a tempo change of the measure.
    if (const Measure* measure = event.GetMeasure()) {
        for (StaffMeasure& staffMeasure : measure->staffMeasures) Unglue(event, staffMeasure);
    }
    TempoChange::UnglueFromEvent(event, objects_);
}

void EventConnections::Unglue(Event& event, StaffMeasure& staffMeasure) {
    for (AttachedObject* object : staffMeasure.AttachedObjects()) {
        if (object->target != &event) continue;
        objects_.push_back({object, object->GetPosition()});
        object->SetPosition(object->Unglued());
    }
    for (const MarkingEnd& end : staffMeasure.MarkingEnds()) {
        if (end.Anchor().target != &event) continue;
        ends_.push_back({end, end.Anchor()});
        end.SetPosition(end.Anchor().Unglued());
    }
}

void EventConnections::Restore() {
    for (const auto& [slur, first, last] : slurs_) slur->Attach(*first, *last);
    for (const DetachedNoteLink& link : links_) link.Reattach();
    for (const auto& [object, position] : objects_) object->SetPosition(position);
    for (const auto& [end, position] : ends_) end.SetPosition(position);
    *this = {};
}

// Index and tuplet trim are taken while the chord is still in the voice; the declaration order of
// the members sets voice_ before index_ reads it.
RemovedChord::RemovedChord(Chord& chord) : voice_(chord.voice), index_(voice_->IndexOf(chord)), tuplets_(chord) {
    ForEachEvent(chord, [&](Event& event) { connections_.Cut(event); });
    chord_ = voice_->RemoveEvent(chord);
}

Chord& RemovedChord::Restore() {
    Chord& chord = voice_->InsertEventAtIndex(std::move(chord_), index_);
    tuplets_.Undo();
    connections_.Restore();
    return chord;
}

}  // namespace varnelo
