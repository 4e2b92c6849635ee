#pragma once

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// Adds staves to the part, sets the time signature of this measure, and its key and clefs from it to the last
/// measure of the score.
void ReadAttributes(const XmlNode& attributes, ScorePart& part, Measure& measure);

/// Gives a new measure the clefs and keys that the part's staves have in the measure before.
void CarryClefsAndKeys(const ScorePart& part, Measure& measure);

}  // namespace varnelo::musicxml
