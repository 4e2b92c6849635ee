/*
 * Manages the chords of one voice and what hangs on them. Insertion, removal and moves all pass
 * through Link and Unlink, which keep the list, the chords' previous and next pointers and the
 * dirty flags in step. The callers add what differs: a new chord may join a tuplet, a removed one
 * gives up its tuplet and slurs, and a moved one takes its tuplet ends and glued objects along.
 * ReleaseLinks and RestoreLinks handle the slurs and crossing tuplets of a whole voice.
 */
#include "score/model/structure/voice.h"

#include <algorithm>
#include <cmath>

#include "score/model/editing/range_edits.h"
#include "score/model/traversal.h"

namespace varnelo {

namespace {

bool IsGluedTo(const AttachedObject& object, const Chord& chord) {
    return object.target && object.target->MainEvent() == &chord;
}

template <class Object>
std::vector<Object*> GluedObjects(const OwnedList<Object>& objects, const Chord& chord) {
    // Collected before anything moves, because MoveGluedObjects takes objects out of the very list
    // that is walked here.
    std::vector<Object*> glued;
    for (Object& object : objects) {
        if (IsGluedTo(object, chord)) glued.push_back(&object);
    }
    return glued;
}

template <StaffObject Object>
void MoveGluedObjects(StaffMeasure& from, StaffMeasure& to, const Chord& chord, float dx) {
    for (Object* object : GluedObjects(from.ListOf<Object>(), chord)) {
        object->x += dx;
        to.Attach(from.Detach(*object));
    }
}

void MoveEverythingGlued(StaffMeasure& from, StaffMeasure& to, const Chord& chord, float dx) {
    MoveGluedObjects<StaffText>(from, to, chord, 0);
    MoveGluedObjects<Dynamic>(from, to, chord, dx);
    MoveGluedObjects<ChordSymbol>(from, to, chord, dx);
    MoveGluedObjects<HandbellMark>(from, to, chord, dx);
    MoveGluedMarkingEnds(from, to, chord);
    // Tempo changes belong to the measure, so they stay as they are when the chord merely changes
    // staff or voice within it.
    if (!from.measure || !to.measure || from.measure == to.measure) return;
    for (TempoChange* change : GluedObjects(from.measure->tempoChanges, chord)) {
        change->x += dx;
        to.measure->AttachTempoChange(from.measure->DetachTempoChange(*change));
    }
}

/// The innermost tuplet that goes on after the chord.
Tuplet* TupletContinuingFrom(const Chord* chord) {
    // For a chord that ends an inner tuplet but not the one around it, this climbs to the outer
    // one; if it ends both, the answer is null.
    Tuplet* tuplet = chord ? chord->tuplet : nullptr;
    while (tuplet && tuplet->last == chord) tuplet = tuplet->enclosing;
    return tuplet;
}

int MeasureTicks(const Voice& voice) {
    const Measure* measure = voice.owner->measure;
    // IsFull relies on 0 to recognise a voice without a measure.
    return measure ? measure->timeSignature.MeasureTicks() : 0;
}

}  // namespace

Voice* Voice::Next() const {
    StaffMeasure* next = owner->Next();
    return next ? &next->voices[number] : nullptr;
}

Voice* Voice::Previous() const {
    StaffMeasure* previous = owner->Previous();
    return previous ? &previous->voices[number] : nullptr;
}

Chord& Voice::InsertEvent(std::unique_ptr<Chord> chord) {
    // The position is read before the next line gives the pointer away.
    const int index = IndexAfter(chord->x);
    return InsertEventAtIndex(std::move(chord), index);
}

Chord& Voice::InsertEventAt(std::unique_ptr<Chord> chord, float x) {
    chord->x = x;
    return InsertEvent(std::move(chord));
}

Chord& Voice::InsertEventAtIndex(std::unique_ptr<Chord> chord, int index) {
    Chord& inserted = Link(std::move(chord), index);
    // Needs the links that Link has just set. A chord put inside a tuplet joins it; one put right
    // after its last chord does not.
    inserted.tuplet = TupletContinuingFrom(inserted.PreviousOnStaff());
    if (inserted.tuplet) inserted.tuplet->Outermost().MarkDirty();
    inserted.RestoreSlurs();
    return inserted;
}

std::unique_ptr<Chord> Voice::RemoveEvent(Chord& chord) {
    if (chord.voice != this) return nullptr;
    if (chord.tuplet) chord.tuplet->Outermost().MarkDirty();
    // Made before the tuplet pointer is cleared and before Unlink cuts the chord off from its
    // neighbours.
    const TupletTrim trimmed(chord);
    chord.tuplet = nullptr;
    chord.ReleaseSlurs();
    return Unlink(chord);
}

void Voice::ReattachEvent(Chord& chord, float dx) {
    // Kept now, because afterwards the chord's voice is this one.
    StaffMeasure& source = *chord.voice->owner;
    chord.x += dx;
    TakeOverEvent(chord, IndexAfter(chord.x));
    if (&source != owner) MoveEverythingGlued(source, *owner, chord, dx);
}

void Voice::TakeOverEvent(Chord& chord, int index) {
    std::vector<std::unique_ptr<Tuplet>> movingTuplets;
    // A tuplet is listed with the voices of its end chords, so those that start or end at this
    // chord are unlisted before it changes voice and listed again once Link has given it the new
    // one. The chord's own tuplet pointer and slurs are not cleared here, unlike in RemoveEvent.
    for (const std::vector<Tuplet*>& ending : {chord.TupletsStartingHere(), chord.TupletsEndingHere()}) {
        for (Tuplet* tuplet : ending) movingTuplets.push_back(tuplet->Unlist());
    }

    Link(chord.voice->Unlink(chord), index);
    for (std::unique_ptr<Tuplet>& tuplet : movingTuplets) Tuplet::List(std::move(tuplet));
}

// An event at the same position stays in front: with events at 0, 4, 4 and 9, a position of 4
// gives index 3.
int Voice::IndexAfter(float x) const {
    // From the back, because music is mostly added in order.
    int index = events.Count();
    while (index > 0 && events[index - 1].x > x) --index;
    return index;
}

Chord& Voice::Link(std::unique_ptr<Chord> chord, int index) {
    index = std::clamp(index, 0, events.Count());
    Chord& linked = events.Insert(index, std::move(chord));
    linked.voice = this;
    // At the first and last place there is no neighbour, and the pointer is null.
    linked.previous = events.At(index - 1);
    linked.next = events.At(index + 1);
    if (linked.previous) linked.previous->next = &linked;
    if (linked.next) linked.next->previous = &linked;

    MarkChanged(events.size() == 1);
    if (owner->measure) owner->measure->FitContents();
    return linked;
}

std::unique_ptr<Chord> Voice::Unlink(Chord& chord) {
    // Has to run while the chord is still in the list, or its pointer to a beam group would not be
    // cleared.
    ClearBeams();
    chord.ClearLayout();
    if (chord.previous) chord.previous->next = chord.next;
    if (chord.next) chord.next->previous = chord.previous;
    chord.previous = chord.next = nullptr;
    chord.voice = nullptr;

    std::unique_ptr<Chord> unlinked = events.Take(chord);
    MarkChanged(events.empty());
    return unlinked;
}

void Voice::MarkChanged(bool startedOrEmptied) {
    // The stems of a voice depend on whether it is alone.
    const int otherVoices = owner->VoicesWithEvents() - (IsEmpty() ? 0 : 1);
    // When a second voice gets its first chord, one other voice has events, and that one is no
    // longer alone, so all are marked. When a third voice starts, the other two shared the staff
    // already and only this voice is marked. Emptying a voice works the same way in reverse.
    if (startedOrEmptied && otherVoices == 1) {
        owner->MarkAllVoicesDirty();
    } else {
        MarkDirty();
    }
}

void Voice::SortByPosition() {
    const auto byPosition = [](const Chord& a, const Chord& b) { return a.x < b.x; };
    if (std::is_sorted(events.begin(), events.end(), byPosition)) return;

    // A tuplet is a run of places in the voice: it stays where it is while the chords change places.
    struct Place {
        Tuplet* tuplet;
        std::vector<Tuplet*> starting;
        std::vector<Tuplet*> ending;
    };
    std::vector<Place> places;
    for (const Chord& chord : events) {
        places.push_back({chord.tuplet, chord.TupletsStartingHere(), chord.TupletsEndingHere()});
    }

    // Stable, so chords at the same position keep their order. If the chords at places 0 and 2 of
    // a triplet swap, the one now at place 0 becomes its first and the one at place 2 its last.
    events.StableSort(byPosition);
    for (int index = 0; index < events.Count(); ++index) {
        Chord& chord = events[index];
        chord.previous = events.At(index - 1);
        chord.next = events.At(index + 1);
        chord.tuplet = places[index].tuplet;
        for (Tuplet* tuplet : places[index].starting) tuplet->first = &chord;
        for (Tuplet* tuplet : places[index].ending) tuplet->last = &chord;
    }
    MarkDirty();
}

Voice::NearestEvents Voice::FindNearestEvent(float x, float tolerance) const {
    NearestEvents found;
    for (Chord& chord : events) {
        const float distance = std::abs(chord.x - x);
        // The tolerance itself is outside. Of two chords equally far away the earlier is the
        // nearest: with chords at 2 and 6, a position of 4 and a tolerance of 3, both are hits and
        // the one at 2 wins.
        if (distance >= tolerance) continue;
        found.hits.push_back(&chord);
        if (!found.nearest || distance < std::abs(found.nearest->x - x)) found.nearest = &chord;
    }
    return found;
}

float Voice::TotalTicks() const {
    // A whole rest alone fills the measure whatever its length, so in 3/4 it counts as three
    // quarters, not four.
    if (IsLoneWholeRest()) return static_cast<float>(MeasureTicks(*this));
    float total = 0;
    for (const Chord& chord : events) total += chord.TicksWithTuplets();
    return total;
}

int Voice::RemainingTicks() const {
    double used = 0;
    for (const Chord& chord : events) used += chord.Ticks();
    // Rounded once, after the sum, so that fractions do not add up to an error. An overfull voice
    // answers 0, not a negative number.
    return std::max(RoundDouble(MeasureTicks(*this) - used), 0);
}

bool Voice::IsFull() const {
    // A gap too short for the shortest length counts as full. Without a measure nothing would
    // remain either, hence the test for its ticks.
    return !IsEmpty() && MeasureTicks(*this) > 0 && RemainingTicks() < ShortestTicks;
}

void Voice::MarkDirty() {
    dirty = true;
    owner->MarkDirty();
}

void Voice::ClearBeams() {
    if (beams.empty()) return;
    // The events must let go of their groups before Clear destroys these.
    ForEachEvent(*this, [](Event& event) { event.beamGroup_ = nullptr; });
    beams.Clear();
}

void Voice::ReleaseLinks() {
    for (Chord& chord : events) chord.ReleaseSlurs();
    // A copy, to which the tuplets that start here and end in another voice are added, so that
    // Release can change the voice's lists during the loop below. Tuplets wholly inside the voice
    // stay hooked.
    std::vector<Tuplet*> crossing = foreignTuplets;
    for (Tuplet& tuplet : tuplets) {
        if (tuplet.last->voice != this) crossing.push_back(&tuplet);
    }
    for (Tuplet* tuplet : crossing) tuplet->Release(*this);
}

void Voice::RestoreLinks() {
    // Slurs come first, as in ReleaseLinks. The tuplets are then taken from the front, in the
    // order in which they are kept, and each passes into the hands of Restore.
    for (Chord& chord : events) chord.RestoreSlurs();
    while (!releasedTuplets.empty()) Tuplet::Restore(releasedTuplets.TakeAt(0));
}

}  // namespace varnelo
