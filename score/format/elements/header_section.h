#pragma once

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

// The header section: the page, the styles, the headings and the watermark.

namespace varnelo {

void WriteScoreHeader(StructuredWriter& writer, const Score& score);

/// Answers the path that the score had when it was written, without giving it to the score.
WideString ReadScoreHeader(const Element& section, Score& score);

}  // namespace varnelo
