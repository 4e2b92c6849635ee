#pragma once

#include "editor/undo/journal/records.h"

namespace varnelo {

/// Changes the properties of a staff in any way, and then fits its notes to them.
void ChangeStaff(Journal& journal, Staff& staff, const std::function<void()>& change);
/// No lines means the usual number.
void SetStaffType(Journal& journal, Staff& staff, StaffType type, int lines = 0);
/// Sets properties that the notes do not depend on.
void SetStaffProperties(Journal& journal, Staff& staff, StaffProperties properties);

}  // namespace varnelo
