#pragma once

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// Adds staves to the part, and sets the time signature, key and clefs of this measure alone.
void ReadAttributes(const XmlNode& attributes, ScorePart& part, Measure& measure);

/// Gives the part's staves the clefs and keys that they had in the measure before.
void CarryClefsAndKeys(const ScorePart& part, Measure& measure);

}  // namespace varnelo::musicxml
