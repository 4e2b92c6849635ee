#pragma once

#include <vector>

#include "editor/view/selection.h"

// What in a selection the commands act on.

namespace varnelo {

/// The events of the notes, each once and in their order.
std::vector<Event*> EventsOf(const std::vector<Note*>& notes);
/// Leaves out the events whose counterpart on a linked staff came earlier, since an edit reaches those by itself.
std::vector<Event*> WithoutCounterparts(const std::vector<Event*>& events);
/// The selected notes without the rests.
std::vector<Note*> SoundingNotes(const Selection& selection);

/// The staff of the bar range, else that of the first selected note; null when there is neither.
Staff* TargetStaff(const Score& score, const Selection& selection);
/// The chord or rest to which every selected note belongs; null when none is selected or they belong to several.
Event* SingleSelectedEvent(const Selection& selection);
/// The bar range, or else the whole score.
ScoreRange SelectedRangeOrAll(const Score& score, const Selection& selection);

/// Null for an object that lies in no staff-measure.
StaffMeasure* StaffMeasureOf(const ElementObject& object);

}  // namespace varnelo
