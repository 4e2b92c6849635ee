#pragma once

#include "score/model/score.h"

namespace varnelo::musicxml {

/// Spreads the events of every measure over its width, each voice on its own: every event takes a fixed room around
/// it, and what is left of the width is shared out by time. The widths of the measures stay as they are.
void SpaceEvents(Score& score);

}  // namespace varnelo::musicxml
