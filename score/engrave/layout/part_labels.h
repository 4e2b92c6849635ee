#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Measures the names that changed, and sets the score's label widths and its room for braces.
void MeasurePartLabels(Score& score);

LabelMode LabelModeForSystem(const Score& score, bool firstOnPage, bool onFirstPage);

/// In millimetres from the left end of the top line of the part's first shown staff; all zero without a label.
RectF LabelRect(const ScorePart& part, const System& system);

}  // namespace varnelo
