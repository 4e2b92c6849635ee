#pragma once

#include "editor/undo/edits/rhythm_edit.h"

namespace varnelo {

/// Pours a voice into bars of their nominal length, up to the last bar that changed and on for as long as something
/// flows over. A chord across a bar line is split and tied; a tuplet or a tremolo pair stays whole in the bar where it
/// starts. Bars are added as needed. With `drawBack`, a short bar among the changed ones takes from the next.
void PourVoice(RhythmEdit& edit, Voice& first, const Measure& lastChanged, bool drawBack);

}  // namespace varnelo
