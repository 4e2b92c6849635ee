#pragma once

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// Adds staves to the part, sets the time signature of this measure, and its key and clefs from it to the last
/// measure of the score.
void ReadAttributes(const XmlNode& attributes, ScorePart& part, Measure& measure);

}  // namespace varnelo::musicxml
