#pragma once

#include <string>
#include <vector>

#include "score/model/base/records.h"

namespace varnelo {

/// Checks that the records of a score agree with each other and that none of them points at a record outside it.
/// Answers a line for each fault; none for a sound score. It never follows a pointer before finding its target in the
/// score. Left out are the markings that wait in the score's lists for an undo, and what layout derives.
std::vector<std::string> CheckConsistency(const Score& score);

}  // namespace varnelo
