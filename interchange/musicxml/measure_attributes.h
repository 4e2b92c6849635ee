#pragma once

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// Adds staves to the part, and sets the time signature, key and clefs of this measure. The reading of the part carries
/// key and clefs on into the measures after it.
void ReadAttributes(const XmlNode& attributes, ScorePart& part, Measure& measure);

}  // namespace varnelo::musicxml
