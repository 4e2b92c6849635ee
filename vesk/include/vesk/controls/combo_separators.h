#pragma once

#include "vesk/window/common_controls.h"

namespace vesk {

/// Draws a line under an entry of the list. A combo box takes ten; further ones are ignored.
void AddComboSeparator(const ComboBox& combo, int index);
/// Under the entry that is last now. An extended combo box gets an entry of underscores instead.
void AddComboSeparatorAtEnd(const ComboBox& combo);
void RemoveComboSeparators(const ComboBox& combo);

}  // namespace vesk
