#pragma once

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

// The section with the user's changes to each system: its margins, and the distance and visibility of its staves.

namespace varnelo {

void WriteSystemSection(StructuredWriter& writer, const Score& score);
void ReadSystemSection(const Element& section, Score& score);

/// Sets a staff's deviation from the whole space above it, in staff units, as earlier versions stored that.
void SetStaffOffset(System& system, int staffIndex, float offset);

}  // namespace varnelo
