#pragma once

#include "vesk/window/window.h"

namespace vesk {

/// The style that FillFontCombo needs.
inline constexpr DWORD FontComboStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;

/// Lists the installed TrueType families in a combo box, sorted, and draws each in its own face. An entry's data is 1
/// for a symbol font and 0 for the others.
void FillFontCombo(Window& dialog, ItemId id);
/// Creates the combo box, fills it and selects a face.
ComboBox CreateFontCombo(Window& dialog, ItemId id, const WideString& face);

}  // namespace vesk
