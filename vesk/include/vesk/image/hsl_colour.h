#pragma once

#include "vesk/core/color.h"

namespace vesk {

struct HslColour {
    double hue = 0;         ///< In turns; only the fraction counts.
    double saturation = 0;  ///< 0..1.
    double lightness = 0;   ///< 0..1.
};

/// The hue lies between -1/6 and 1. Alpha is ignored.
HslColour RgbToHsl(Color colour);

/// The result is opaque.
Color HslToRgb(const HslColour& colour);

}  // namespace vesk
