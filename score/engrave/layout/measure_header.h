#pragma once

#include "score/model/score.h"

namespace varnelo {

/// Kept free in front of a clef, a key and a time signature, in staff units.
inline constexpr float SignatureGap = 0.2f;

/// Where a measure stands.
enum class LinePlace { InsideSystem, StartOfSystem, StartOfPage };

/// What a measure shows before its notes at such a place, and how wide that is. The position is left at zero.
MeasureGeometry ComputeHeaderWidths(const Measure& measure, LinePlace place);

}  // namespace varnelo
