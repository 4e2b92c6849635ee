#pragma once

#include "score/model/score.h"

// The lines that run along a staff. The measures that they cover must be on their systems.

namespace varnelo {

/// Puts a pair of anchors between the ends for every system break. The start must not lie after the end.
void SplitBySystems(RangeMarking& marking);

/// Finds where the hyphens or the extender after a syllable break and end.
void PlaceLyricLine(TextItem& lyric);

}  // namespace varnelo
