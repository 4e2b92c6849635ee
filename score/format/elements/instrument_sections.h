#pragma once

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

// The sections that say who plays: drum kits, parts, staves and the links between staves.

namespace varnelo {

void WriteDrumKitSection(StructuredWriter& writer, const Score& score);
void WritePartSection(StructuredWriter& writer, const Score& score);
void WriteStaffSection(StructuredWriter& writer, const Score& score);
/// One element for each staff that has linked staves.
void WriteLinkedStaves(StructuredWriter& writer, const Score& score);

// These three answer false for a section with more records than any score has.
[[nodiscard]] bool ReadDrumKitSection(const Element& section, Score& score);
[[nodiscard]] bool ReadPartSection(const Element& section, Score& score);
[[nodiscard]] bool ReadStaffSection(const Element& section, Score& score);
void ReadLinkedStaves(const Element& element, Score& score);

}  // namespace varnelo
