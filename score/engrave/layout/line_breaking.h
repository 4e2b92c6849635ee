#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Fills systems with measures and pages with systems, as many as fit, and gives every measure its header and its
/// place. The last measure of a system takes what is left of the line. A measure is marked dirty when any of that, or
/// its system, is not as before.
void BreakIntoSystems(Score& score);

}  // namespace varnelo
