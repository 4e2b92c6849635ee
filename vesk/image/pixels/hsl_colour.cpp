/*
 * Converts 8-bit RGB to HSL and back, with hue counted in whole turns: green lies at 1/3 and blue
 * at 2/3.
 */
#include "vesk/image/hsl_colour.h"

#include <algorithm>
#include <cmath>

namespace vesk {

HslColour RgbToHsl(Color colour) {
    constexpr double maxSum = 2 * 255;
    const int red = colour.red;
    const int green = colour.green;
    const int blue = colour.blue;
    const auto [least, most] = std::minmax({red, green, blue});
    const int sum = least + most;
    HslColour hsl{.lightness = sum * (1 / maxSum)};
    if (least == most) return hsl;

    const double chroma = most - least;
    // The divisor is the channel sum or 510 minus it, whichever is smaller. It cannot be 0,
    // because greys have returned already.
    hsl.saturation = chroma / (hsl.lightness < 0.5 ? hsl.lightness * maxSum : maxSum - hsl.lightness * maxSum);
    // Ties decide the branch: yellow (255, 255, 0) fails here and gets -1/6 + 1/3 = 1/6 from the
    // green one, while magenta stays here with -1/6.
    if (red == most && green != most) {
        hsl.hue = (green - blue) / (6 * chroma);
    } else if (green == most && blue != most) {
        hsl.hue = (blue - red) / (6 * chroma) + 1.0 / 3;
    } else {
        hsl.hue = (red - green) / (6 * chroma) + 2.0 / 3;
    }
    return hsl;
}

Color HslToRgb(const HslColour& colour) {
    // Taking off the floor wraps negative hues, so -1/6 becomes 5/6, sector 5.
    const double sector = (colour.hue - std::floor(colour.hue)) * 6;
    const double light = colour.lightness;
    const auto channel = [&](double weight) {
        const double k = std::clamp(weight, 0.0, 1.0) * colour.saturation * 2 + 1 - colour.saturation;
        const double level = light < 0.5 ? k * light : 2 * light + k * (1 - light) - 1;
        return static_cast<uint8_t>(std::clamp(level * 255 + 0.5, 0.0, 255.0));
    };
    return {channel(std::max(2 - sector, sector - 4)), channel(std::min(sector, 4 - sector)),
            channel(std::min(sector - 2, 6 - sector))};
}

}  // namespace vesk
