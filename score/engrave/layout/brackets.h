#pragma once

#include "score/model/score.h"

// The brackets over tuplets and repeat endings. All that they cover must be laid out, with its stems.

namespace varnelo {

void PlaceTuplet(Tuplet& tuplet);

void PlaceVoltaBracket(MeasureSpan& span);

}  // namespace varnelo
