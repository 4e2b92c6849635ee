#pragma once

#include "vesk/window/layout/layout_box.h"

namespace vesk {

/// Ends a layout with a row of its own holding OK, Cancel and, when asked for, Help, at the right and in that order,
/// a standard distance below what comes before. The buttons must exist.
void AddDialogButtonRow(LayoutBox& layout, bool withHelp = false);

}  // namespace vesk
