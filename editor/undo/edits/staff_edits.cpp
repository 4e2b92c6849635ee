/*
 * Applies changes to a staff's properties through the journal and then arranges its events anew.
 */
#include "editor/undo/edits/staff_edits.h"

#include "editor/undo/edits/note_edit.h"
#include "score/model/traversal.h"

namespace varnelo {

void ChangeStaff(Journal& journal, Staff& staff, const std::function<void()>& change) {
    journal.TouchRange();
    const StaffProperties before = staff;
    change();
    // The change is tried on the staff itself to learn its result. The old values go back at once,
    // so that the journal's swap starts from them.
    const StaffProperties after = std::exchange(static_cast<StaffProperties&>(staff), before);
    if (after == before) return;
    SetStaffProperties(journal, staff, after);
    ForEachEvent(staff, ArrangeNotes);
}

void SetStaffType(Journal& journal, Staff& staff, StaffType type, int lines) {
    ChangeStaff(journal, staff, [&] { staff.SetTypeAndLines(type, lines, true); });
}

void SetStaffProperties(Journal& journal, Staff& staff, StaffProperties properties) {
    journal.Swap(static_cast<StaffProperties&>(staff), std::move(properties), [&staff] { staff.MarkDirty(); });
}

}  // namespace varnelo
