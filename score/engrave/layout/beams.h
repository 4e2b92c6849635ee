#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Makes the beams of a voice anew, and gives the events under them their stems. The notes must be on their lines.
void BuildBeams(Voice& voice);

}  // namespace varnelo
