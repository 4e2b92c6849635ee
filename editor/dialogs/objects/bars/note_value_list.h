#pragma once

#include "score/model/namespace.h"
#include "vesk/window/common_controls.h"

namespace varnelo {

/// Lists the plain note values and then the dotted ones, with their ticks as data. Nothing is selected for ticks that
/// are none of them.
void FillNoteValueList(const ComboBox& list, int selectedTicks);
int SelectedNoteValue(const ComboBox& list, int fallbackTicks);

}  // namespace varnelo
