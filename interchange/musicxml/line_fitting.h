#pragma once

#include "interchange/musicxml/event_spacing.h"

namespace varnelo::musicxml {

/// Scales the measures of a laid-out score so that they fill each line together. What spills over from the line before
/// a break is pulled back where it fits, and otherwise evened out with that line. The last line is widened only as much
/// as the others were on average, so that a measure added after it can stand beside it. The events are not moved.
void FitMeasuresToLines(Score& score, const SkippedTime& skipped);

}  // namespace varnelo::musicxml
