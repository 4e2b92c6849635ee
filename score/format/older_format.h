#pragma once

#include <functional>

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

namespace varnelo {

/// Reads the sections of a file of format version 1 or 2 into a new score. `layOut` may be empty.
void ReadOlderScore(Score& score, const Element& root, const std::function<void(Score&)>& layOut);

}  // namespace varnelo
