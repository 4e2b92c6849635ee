#pragma once

#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// Shifts the accidentals of an event to the left until they clear its heads and each other. This is an edit, and needs
/// no layout before it. Answers the offsets that the notes had, by their index.
std::vector<float> PlaceAccidentals(Event& event);

}  // namespace varnelo
