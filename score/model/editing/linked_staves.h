#pragma once

#include <utility>
#include <vector>

#include "score/model/base/records.h"

// Counterparts on the staves that are linked to a record's own. They are found by structure, not by time: the same
// measure, voice and index in the voice, the same grace depth, and for notes the same step. A staff without a
// counterpart is left out, and the record itself is never among the answers.
namespace varnelo {

Event* CounterpartIn(const Event& event, const StaffMeasure& staffMeasure);

std::vector<StaffMeasure*> LinkedStaffMeasures(const StaffMeasure& staffMeasure);
std::vector<Event*> LinkedEvents(const Event& event);
std::vector<Note*> LinkedNotes(const Note& note);

// Empty unless the two lie on one staff.
std::vector<std::pair<StaffMeasure*, StaffMeasure*>> LinkedPairs(const StaffMeasure& first, const StaffMeasure& second);
std::vector<std::pair<Event*, Event*>> LinkedEventPairs(const Event& first, const Event& second);
std::vector<std::pair<Note*, Note*>> LinkedNotePairs(const Note& first, const Note& second);

}  // namespace varnelo
