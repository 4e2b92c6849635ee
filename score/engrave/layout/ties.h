#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Gives the ties of a chord their sides and lengths. Its measure and the next one must be on their systems.
void PlaceTies(const Chord& chord);

}  // namespace varnelo
