#pragma once

#include "score/model/score.h"

namespace varnelo {

// Whether the first system of a laid-out score would still fit on the first page. Lengths are in millimetres.

bool RoomForAnotherStaff(const Score& score);
bool SystemFitsPageHeight(const Score& score, float pageHeight);
bool SystemFitsStaffHeight(const Score& score, float staffSize);
/// The largest distance between staves that fits, rounded down to a tenth. With one staff the present distance, and 0
/// without a system.
float MaxStaffDistance(const Score& score);

}  // namespace varnelo
