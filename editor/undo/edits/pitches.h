#pragma once

#include "score/model/score.h"

namespace varnelo {

/// The step that a staff position stands for on a standard or numbered staff.
int StepAtPosition(const StaffMeasure& staffMeasure, int staffPosition);
/// The MIDI note that a click on a position of a percussion staff enters; nothing where the kit has none.
std::optional<int> DefaultDrumAt(const Staff& staff, int staffPosition);
/// As it is heard; on percussion the instrument.
int HeardPitch(const Note& note);

}  // namespace varnelo
