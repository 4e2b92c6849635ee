#pragma once

#include "interchange/musicxml/event_spacing.h"

namespace varnelo::musicxml {

/// Scales the measures of a laid-out score so that they fill each line together. What spills over from the line before
/// a break is pulled back where it fits, and otherwise evened out with that line. The events are not moved.
void FitMeasuresToLines(Score& score, const SkippedTime& skipped);

}  // namespace varnelo::musicxml
