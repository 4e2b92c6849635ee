#pragma once

#include "vesk/window/elements/element_host.h"

// Tab, Shift+Tab and the arrow keys move the focus through the focus targets in the order of the element tree, depth
// first. Tab goes round from the last to the first; the arrow keys stop at either end, and only stop at elements that
// take the arrow focus.

namespace vesk {

/// Null when there is none.
PaintedElement* NextFocusTarget(PaintedElement& from, bool arrowMode);
PaintedElement* PreviousFocusTarget(PaintedElement& from, bool arrowMode);

/// Whether the focus moved. When it cannot, the focused element still starts to show its focus cue.
bool MoveKeyboardFocus(PaintedElementHost& host, bool forward, bool arrowMode);

/// Focuses the first focus target inside the container; false when it holds none.
bool FocusFirstTarget(ElementContainer& container);

}  // namespace vesk
