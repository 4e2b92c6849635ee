#pragma once

#include "vesk/graphics/paint.h"

namespace vesk {

/// The same picture over `bounds` as a gradient whose offsets 0 to 1 cover all of it, for back ends that cannot spread
/// a gradient themselves. A gradient that would need too many stops only gets its ends completed.
Paint ExpandGradientTiles(const Paint& gradient, const RectF& bounds);

/// The stops as they lie when the gradient is walked from its end to its start.
std::vector<GradientStop> ReversedStops(std::vector<GradientStop> stops);

}  // namespace vesk
