#pragma once

#include <vector>
#include "score/model/score.h"

namespace varnelo {

/// A staff on a system. Lengths are in staff units, from the top of the system.
struct ShownStaff {
    const Staff* staff;
    float top;
    float height;

    float Bottom() const { return top + height; }
    /// The top of a five-line staff with the same middle, which is what centred symbols are drawn from.
    float StandardTop() const { return top + (height - 1) / 2; }
};

/// From the top down; none without a system.
std::vector<ShownStaff> ShownStaves(const System* system);

/// The shown staves of one part.
struct ShownPart {
    const ScorePart* part;
    float top;
    float bottom;
    int staffCount;
};

std::vector<ShownPart> ShownParts(const std::vector<ShownStaff>& staves);

/// Whether there is a staff, at its full height, to write a clef or key on.
bool HasRoomForSymbols(const StaffMeasure& staffMeasure);

}  // namespace varnelo
