#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Measures the names that changed, and sets the score's label widths and its room for braces.
void MeasurePartLabels(Score& score);

LabelMode LabelModeForSystem(const Score& score, bool firstOnPage, bool onFirstPage);

}  // namespace varnelo
