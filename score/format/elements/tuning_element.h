#pragma once

#include <optional>

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

// The element of a tuning, in a staff or in the file of the user's presets.

namespace varnelo {

void WriteTuning(StructuredWriter& writer, const Tuning& tuning);

/// Nothing for a tuning that is incomplete or holds a value out of range.
std::optional<Tuning> ReadTuning(const Element& element);

}  // namespace varnelo
