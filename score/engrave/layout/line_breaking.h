#pragma once

#include <functional>

#include "score/model/score.h"

namespace varnelo {

/// Told of a measure before layout alters what is stored of it: it squeezes one that is wider than its line, and
/// forgets where a bar number that is no longer shown had been dragged.
using BeforeAltering = std::function<void(Measure&)>;

/// Fills systems with measures and pages with systems, as many as fit, and gives every measure its header and its
/// place. The last measure of a system takes what is left of the line. A measure is marked dirty when any of that, or
/// its system, is not as before.
void BreakIntoSystems(Score& score, const BeforeAltering& beforeAltering);

}  // namespace varnelo
