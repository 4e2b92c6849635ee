#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Gives the measures of a laid-out system the whole line. What sounds together stands together, a longer value gets
/// more room but not in proportion, and neither signs nor syllables touch.
void SpaceLine(const System& system);

}  // namespace varnelo
