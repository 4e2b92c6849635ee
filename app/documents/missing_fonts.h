#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Whether a heading, the lyrics or a staff text names a font family that this computer lacks.
bool ScoreUsesMissingFont(const Score& score);

}  // namespace varnelo
