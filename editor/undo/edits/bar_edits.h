#pragma once

#include "editor/undo/edits/note_edit.h"

namespace varnelo {

/// Empty and not yet in the score, with the time, tempo, clefs and keys of the model and nothing else of it.
std::unique_ptr<Measure> NewBarLike(const Measure& model);

/// Removes so many bars from `first` on and puts the others there. The final bar line stays last. The score must keep
/// a bar.
void ExchangeBars(NoteEdit& edit, int first, int removeCount, OwnedList<Measure> inserted);
/// So many empty bars like the model.
void InsertBars(NoteEdit& edit, int index, int count, const Measure& model);
/// The bar at an index, for notes to flow into. A new one is made after the last, and before a multi-measure rest.
Measure& BarForNotes(NoteEdit& edit, int index);

/// From this bar on, every bar without a mark gets the tempo in force.
void PassTempoOn(Journal& journal, int firstMeasure);

/// Removes its events, its objects, the markings that end in it and its simile mark.
void ClearStaffMeasure(NoteEdit& edit, StaffMeasure& staffMeasure);
/// Makes the staff visible on the system where the staff-measure lies.
void ShowStaff(Journal& journal, const StaffMeasure& staffMeasure);

}  // namespace varnelo
