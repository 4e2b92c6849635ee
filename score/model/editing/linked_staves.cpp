/*
 * Finds counterparts by going up to a record's staff, across to each linked staff and down again
 * to the same place. `CounterpartPairs` does this for the public functions other than
 * `CounterpartIn`, with the overloads chosen by the record's type; a note is looked up through its
 * event, and an event through its staff-measure. The functions for a single record pair it with
 * itself and keep one half.
 */
#include "score/model/editing/linked_staves.h"

#include "score/model/structure/measure.h"
#include "score/model/structure/staff.h"

namespace varnelo {

namespace {

StaffMeasure* CounterpartOn(const Staff& staff, const StaffMeasure& staffMeasure) {
    return staffMeasure.measure ? staffMeasure.measure->GetStaffMeasure(staff.index) : nullptr;
}

Event* CounterpartOn(const Staff& staff, const Event& event) {
    const StaffMeasure* staffMeasure = CounterpartOn(staff, *event.GetStaffMeasure());
    return staffMeasure ? CounterpartIn(event, *staffMeasure) : nullptr;
}

Note* CounterpartOn(const Staff& staff, const Note& note) {
    const Event* event = CounterpartOn(staff, *note.event);
    return event ? event->FindNoteByStep(note.step) : nullptr;
}

const Staff* StaffOf(const StaffMeasure& staffMeasure) {
    return staffMeasure.staff;
}

const Staff* StaffOf(const Event& event) {
    return event.GetStaff();
}

const Staff* StaffOf(const Note& note) {
    return note.event ? note.event->GetStaff() : nullptr;
}

template <class Record>
std::vector<std::pair<Record*, Record*>> CounterpartPairs(const Record& first, const Record& second) {
    const Staff* staff = StaffOf(first);
    // A record without a staff stops here, which the note lookup depends on: it follows
    // `note.event` without testing it.
    if (!staff || staff != StaffOf(second)) return {};
    std::vector<std::pair<Record*, Record*>> pairs;
    for (const Staff* linked : staff->linkedStaves) {
        const std::pair pair(CounterpartOn(*linked, first), CounterpartOn(*linked, second));
        // Each pair goes in at the front, so the answers run against the order of `linkedStaves`:
        // for staves B and C, the pair on C comes first. A pair with one half missing is dropped
        // whole.
        if (pair.first && pair.second) pairs.insert(pairs.begin(), pair);
    }
    return pairs;
}

template <class Record>
std::vector<Record*> Counterparts(const Record& record) {
    std::vector<Record*> counterparts;
    for (const auto& pair : CounterpartPairs(record, record)) counterparts.push_back(pair.first);
    return counterparts;
}

}  // namespace

Event* CounterpartIn(const Event& event, const StaffMeasure& staffMeasure) {
    const Voice* voice = event.GetVoice();
    if (!voice) return nullptr;
    // A grace event is found through its main chord: the chord's index leads to the counterpart
    // chord, and the depth then picks the grace event there.
    Chord* chord = staffMeasure.voices[voice->number].EventAt(voice->IndexOf(*event.MainEvent()));
    if (!chord || !event.IsGrace()) return chord;
    return chord->GraceAt(event.AsGrace()->GraceDepth());
}

std::vector<StaffMeasure*> LinkedStaffMeasures(const StaffMeasure& staffMeasure) {
    return Counterparts(staffMeasure);
}

std::vector<Event*> LinkedEvents(const Event& event) {
    return Counterparts(event);
}

std::vector<Note*> LinkedNotes(const Note& note) {
    return Counterparts(note);
}

std::vector<std::pair<StaffMeasure*, StaffMeasure*>> LinkedPairs(const StaffMeasure& first,
                                                                 const StaffMeasure& second) {
    return CounterpartPairs(first, second);
}

std::vector<std::pair<Event*, Event*>> LinkedEventPairs(const Event& first, const Event& second) {
    return CounterpartPairs(first, second);
}

std::vector<std::pair<Note*, Note*>> LinkedNotePairs(const Note& first, const Note& second) {
    return CounterpartPairs(first, second);
}

}  // namespace varnelo
