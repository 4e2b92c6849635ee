#pragma once

#include <cstdint>

namespace varnelo {

// A staff position counts lines and spaces upwards from the bottom line, which is 0.

inline constexpr int MiddleLinePosition = 4;
inline constexpr int LowestStaffPosition = -12;
inline constexpr int HighestStaffPosition = 24;

enum class StaffType : int32_t { Standard = 0, Tablature = 1, Percussion = 2, Numbered = 3 };

/// From `Tablature` on, a clef follows from the type of the staff and cannot be set on a staff-measure.
enum class Clef : int32_t {
    Treble = 0,
    Bass = 1,
    Alto = 2,
    Tenor = 3,
    TrebleOctaveDown = 4,
    Tablature = 5,
    Percussion = 6,
    Numbered = 7,
    SmallTablature = 8
};

/// The staff position of middle C.
int ClefOffset(Clef clef);
int StepOfStaffPosition(int position, Clef clef);
int StaffPositionOfStep(int step, Clef clef);
StaffType ClefStaffType(Clef clef);

}  // namespace varnelo
