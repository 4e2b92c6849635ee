/*
 * Works out from a selection which events, notes, staff or bars a command acts on. The functions
 * keep no state between calls, and those that list or look up items answer plain pointers without
 * handing over ownership. A missing target comes back as an empty list or null, which the caller
 * has to test.
 */
#include "editor/commands/command_targets.h"

#include <algorithm>
#include <unordered_set>

#include "score/model/editing/linked_staves.h"

namespace varnelo {

std::vector<Event*> EventsOf(const std::vector<Note*>& notes) {
    std::vector<Event*> events;
    std::unordered_set<const Event*> seen;
    for (const Note* note : notes) {
        // The set only tells whether an event was met before; the vector keeps the order. Notes of
        // chords A, A, B give A, B.
        if (seen.insert(note->event).second) events.push_back(note->event);
    }
    return events;
}

std::vector<Event*> WithoutCounterparts(const std::vector<Event*>& events) {
    std::vector<Event*> kept;
    std::unordered_set<const Event*> covered;
    for (Event* event : events) {
        // Whichever of two linked events comes first is kept: A, A' leaves A, and A', A leaves A'.
        if (covered.contains(event)) continue;
        kept.push_back(event);
        for (const Event* counterpart : LinkedEvents(*event)) covered.insert(counterpart);
    }
    return kept;
}

std::vector<Note*> SoundingNotes(const Selection& selection) {
    std::vector<Note*> notes = selection.CollectSelectedNotes();
    std::erase_if(notes, [](const Note* note) { return note->IsRest(); });
    return notes;
}

Staff* TargetStaff(const Score& score, const Selection& selection) {
    if (const auto& bars = selection.Bars()) {
        if (bars->staff != BarRange::AllStaves) return score.GetStaff(bars->staff);
        // A range over all staves still names a staff when the score has just one; otherwise the
        // selected notes decide.
        if (score.StaffCount() == 1) return score.GetStaff(0);
    }
    const std::vector<Note*> notes = selection.CollectSelectedNotes();
    return notes.empty() ? nullptr : notes.front()->event->GetStaff();
}

Event* SingleSelectedEvent(const Selection& selection) {
    const std::vector<Note*> notes = selection.CollectSelectedNotes();
    if (notes.empty()) return nullptr;
    Event* event = notes.front()->event;
    return std::ranges::all_of(notes, [event](const Note* note) { return note->event == event; }) ? event : nullptr;
}

ScoreRange SelectedRangeOrAll(const Score& score, const Selection& selection) {
    return selection.Bars().value_or(BarRange{0, score.MeasureCount()}).ToScoreRange();
}

StaffMeasure* StaffMeasureOf(const ElementObject& object) {
    return object.GetEvent() ? object.GetEvent()->GetStaffMeasure() : object.GetStaffMeasure();
}

}  // namespace varnelo
