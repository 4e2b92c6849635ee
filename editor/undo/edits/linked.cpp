/*
 * Finds the counterparts of an object on the linked staves, so that an edit can treat them all in
 * one loop. The object itself comes first in the list; one that is not in the score gives an empty
 * list, and the loop does nothing. Notes, slurs, tuplets, markings and dynamics are matched by
 * what they are and where they lie, so the list must be collected before an edit changes any of
 * that.
 */
#include "editor/undo/edits/linked.h"

#include <algorithm>
#include "score/model/editing/linked_staves.h"

namespace varnelo {
namespace {

// The counterparts come by value: the list of links that a staff holds is not changed by the
// insertion.
template <class Record>
std::vector<Record*> Prepend(Record& record, std::vector<Record*> counterparts) {
    counterparts.insert(counterparts.begin(), &record);
    return counterparts;
}

bool IsSamePlace(const Attachment& place, const Attachment& linked, const StaffMeasure& linkedStaffMeasure) {
    // Objects that hang on an event match when their events are counterparts, wherever these are
    // drawn. If either has no target, only the horizontal position can tell, within a tolerance.
    if (place.target && linked.target) return CounterpartIn(*place.target, linkedStaffMeasure) == linked.target;
    return NearlyEqual(place.XPosition(), linked.XPosition());
}

}  // namespace

std::vector<Staff*> WithLinked(Staff& staff) {
    if (!staff.GetScore()) return {};
    return Prepend(staff, staff.linkedStaves);
}

std::vector<StaffMeasure*> WithLinked(StaffMeasure& staffMeasure) {
    if (!staffMeasure.IsInScore()) return {};
    return Prepend(staffMeasure, LinkedStaffMeasures(staffMeasure));
}

std::vector<Voice*> WithLinked(Voice& voice) {
    std::vector<Voice*> voices;
    // Counterparts have the same voice number. A voice outside the score gets an empty list from
    // its staff-measure.
    for (StaffMeasure* staffMeasure : WithLinked(*voice.owner)) voices.push_back(&staffMeasure->voices[voice.number]);
    return voices;
}

std::vector<Event*> WithLinked(Event& event) {
    if (!event.IsInScore()) return {};
    return Prepend(event, LinkedEvents(event));
}

std::vector<Chord*> WithLinked(Chord& chord) {
    std::vector<Chord*> chords;
    // The cast picks the overload for events; without it this function would call itself without
    // end.
    for (Event* event : WithLinked(static_cast<Event&>(chord))) chords.push_back(event->AsChord());
    return chords;
}

std::vector<Note*> WithLinked(Note& note) {
    if (!note.IsInScore()) return {};
    std::vector<Note*> notes{&note};
    for (const Event* event : LinkedEvents(*note.event)) {
        // A rest is matched only with a rest, and a sounding note only with a sounding one.
        if (event->IsRest() != note.IsRest()) continue;
        // A tablature chord can have two notes on one step.
        Note* match = event->notes.Find([&](const Note& other) { return other.PlayedPitch() == note.PlayedPitch(); });
        // The step serves only when no note has the same played pitch. If that fails too, the
        // staff is left out, so the list can be shorter than the number of linked staves.
        if (!match) match = event->FindNoteByStep(note.step);
        if (match) notes.push_back(match);
    }
    return notes;
}

std::vector<Tuplet*> WithLinked(Tuplet& tuplet) {
    // A tuplet with a first event must also have a last one.
    if (!tuplet.first || !tuplet.first->IsInScore() || !tuplet.last->IsInScore()) return {};
    std::vector<Tuplet*> tuplets{&tuplet};
    for (const auto& [first, last] : LinkedEventPairs(*tuplet.first, *tuplet.last)) {
        for (Tuplet* candidate : first->AsChord()->TupletsStartingHere()) {
            // Several tuplets can start on one event. Of two that end on the third and the sixth
            // event, only the one with the matching end is taken.
            if (candidate->last == last) tuplets.push_back(candidate);
        }
    }
    return tuplets;
}

std::vector<Slur*> WithLinked(Slur& slur) {
    if (!slur.IsComplete()) return {};
    std::vector<Slur*> slurs{&slur};
    for (const auto& [first, last] : LinkedEventPairs(*slur.first, *slur.last)) {
        const auto copy = std::ranges::find_if(first->slurs, [&](const Slur* other) {
            // The list of an event can also hold slurs that end there, which the first test keeps
            // out. `atStems` tells apart two slurs between the same events.
            return other->first == first && other->last == last && other->atStems == slur.atStems;
        });
        if (copy != first->slurs.end()) slurs.push_back(*copy);
    }
    return slurs;
}

std::vector<RangeMarking*> WithLinked(RangeMarking& marking) {
    if (!marking.IsInScore()) return {};
    std::vector<RangeMarking*> markings{&marking};
    for (const auto& [first, last] : LinkedPairs(*marking.Start().staffMeasure, *marking.End().staffMeasure)) {
        const std::vector<RangeMarking*>& candidates = first->rangeMarkings[marking.kind];
        // Kind and subtype alone would not do, as a bar can hold several alike; both ends must lie
        // in the paired bars and at the same place there.
        const auto copy = std::ranges::find_if(candidates, [&](const RangeMarking* other) {
            return other->subtype == marking.subtype && other->Start().staffMeasure == first &&
                   other->End().staffMeasure == last && IsSamePlace(marking.Start(), other->Start(), *first) &&
                   IsSamePlace(marking.End(), other->End(), *last);
        });
        if (copy != candidates.end()) markings.push_back(*copy);
    }
    return markings;
}

std::vector<Dynamic*> WithLinked(Dynamic& dynamic) {
    if (!dynamic.owner || !dynamic.owner->IsInScore()) return {};
    std::vector<Dynamic*> dynamics{&dynamic};
    for (const StaffMeasure* linked : LinkedStaffMeasures(*dynamic.owner)) {
        Dynamic* copy = linked->dynamics.Find(
            [&](const Dynamic& other) { return other.kind == dynamic.kind && IsSamePlace(dynamic, other, *linked); });
        if (copy) dynamics.push_back(copy);
    }
    return dynamics;
}

std::vector<Staff*> StavesWithLinked(const Score& score, const ScoreRange& range) {
    std::vector<Staff*> staves;
    for (Staff& staff : score.staves.Slice(range.firstStaff, range.staffCount)) staves.push_back(&staff);
    return AllWithLinked(staves);
}

Attachment LinkedPlace(const Attachment& place, const StaffMeasure& own, const StaffMeasure& linked) {
    if (&own == &linked) return place;
    // A place with `y` above zero shifts by the difference in staff height. With height factors of
    // 4 and 6, a `y` of 5 becomes 7, while -1 stays -1.
    const float drop = place.y > 0 ? linked.staff->HeightFactor() - own.staff->HeightFactor() : 0;
    // The target becomes the counterpart on the linked staff, as the copy must not hang on an
    // event of another staff.
    return {place.XPosition(), place.y + drop, place.dx, place.target ? CounterpartIn(*place.target, linked) : nullptr};
}

}  // namespace varnelo
