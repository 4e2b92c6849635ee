/*
 * Converts between staff positions and diatonic steps by way of the place of middle C, so the two
 * conversions are each other's inverse as long as the step needs no clamping.
 */
#include "score/model/theory/clef.h"

#include "score/model/theory/pitch.h"

namespace varnelo {

int ClefOffset(Clef clef) {
    switch (clef) {
        case Clef::Treble:
            return -2;
        case Clef::Bass:
            return 10;
        case Clef::Alto:
            return 4;
        case Clef::Tenor:
            return 6;
        case Clef::TrebleOctaveDown:
            return 5;
        default:
            return 0;
    }
}

int StepOfStaffPosition(int position, Clef clef) {
    // In the treble clef the bottom line gives 0 + 35 + 2 = 37, the E above middle C.
    return ClampStep(position + MiddleCStep - ClefOffset(clef));
}

int StaffPositionOfStep(int step, Clef clef) {
    return step - MiddleCStep + ClefOffset(clef);
}

StaffType ClefStaffType(Clef clef) {
    switch (clef) {
        case Clef::Tablature:
            return StaffType::Tablature;
        case Clef::Percussion:
            return StaffType::Percussion;
        case Clef::Numbered:
            return StaffType::Numbered;
        default:
            return StaffType::Standard;
    }
}

}  // namespace varnelo
