/*
 * Turns an image into one byte per pixel and a palette, in one or two passes of AssignIndices. The
 * first pass keeps the colours as they are and stops as soon as there are too many. The second
 * then starts afresh and maps each colour to a fixed palette chosen by the limit. Palette entries
 * stand in the order in which their colours first appear, and fixed colours that no pixel uses are
 * left out.
 */
#include "indexed_image.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "../pixels/pixel_layout.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

constexpr size_t MaxColours = 256;
constexpr int CubeSide = 6;
// The cube takes 6 * 6 * 6 = 216 colours, which leaves 40 greys, so the two together cannot pass
// 256.
constexpr int GreyCount = MaxColours - CubeSide * CubeSide * CubeSide;

// The sixteen colours that every display shows: the eight of half intensity, light grey, and the eight of full.
constexpr std::array<Color, 16> SystemColours = {{{0, 0, 0},
                                                  {128, 0, 0},
                                                  {0, 128, 0},
                                                  {128, 128, 0},
                                                  {0, 0, 128},
                                                  {128, 0, 128},
                                                  {0, 128, 128},
                                                  {192, 192, 192},
                                                  {128, 128, 128},
                                                  {255, 0, 0},
                                                  {0, 255, 0},
                                                  {255, 255, 0},
                                                  {0, 0, 255},
                                                  {255, 0, 255},
                                                  {0, 255, 255},
                                                  {255, 255, 255}}};

/// The nearest of `count` evenly spaced levels.
uint8_t NearestLevel(int value, int count) {
    // The level's number is rounded first, then spread over 0 to 255. Value 100 with 6 levels:
    // (500 + 127) / 255 = 2, and 2 * 255 / 5 = 102.
    const int steps = count - 1;
    return LowByte((value * steps + 127) / 255 * 255 / steps);
}

Color NearestFixedColour(Color c) {
    constexpr int greyTolerance = 16;
    // Channels at most 16 apart count as grey and get the finer scale. For 100, 110, 116 the
    // middle is 108, which becomes grey 111.
    const auto [least, most] = std::minmax({c.red, c.green, c.blue});
    if (most - least <= greyTolerance) return Grey(NearestLevel((least + most) / 2, GreyCount));
    return {NearestLevel(c.red, CubeSide), NearestLevel(c.green, CubeSide), NearestLevel(c.blue, CubeSide)};
}

Color NearestSystemColour(Color c) {
    const auto distance = [c](Color other) {
        const int red = c.red - other.red;
        const int green = c.green - other.green;
        const int blue = c.blue - other.blue;
        return red * red + green * green + blue * blue;
    };
    // On a tie the first entry wins: 64, 64, 64 is as far from black as from 128, 128, 128 and
    // becomes black.
    return *std::ranges::min_element(SystemColours, {}, distance);
}

/// Black or white by the colour's luminance (Rec. 601 weights).
Color NearestOfBlackAndWhite(Color c) {
    // The weights add up to 1000, so the sum is compared without division: grey 127 gives 127000
    // and turns black, grey 128 turns white.
    constexpr int middle = 128 * 1000;
    return c.red * 299 + c.green * 587 + c.blue * 114 < middle ? colors::Black : colors::White;
}

/// False when `simplify` leaves more than `maxColours`.
bool AssignIndices(const RasterImage& image, Color background, size_t maxColours, IndexedImage& result, auto simplify) {
    const bool blends = HasAlpha(image.Format());
    std::unordered_map<uint32_t, uint8_t> indexOf;
    std::vector<Color> pixels(image.Width());
    result.palette.clear();
    // The starting value of `last` could equal a real first pixel, which would then get index 0
    // with no palette entry behind it.
    bool hasLast = false;
    uint32_t last = 0;
    uint8_t lastIndex = 0;
    for (int y = 0; y < result.indices.Height(); ++y) {
        image.ReadRow(y, pixels);
        if (blends) {
            for (Color& pixel : pixels) pixel = pixel.IsOpaque() ? pixel : BlendOnto(pixel, background);
        }
        uint8_t* index = result.indices.Row(y);
        for (const Color pixel : pixels) {
            // Most pixels repeat the one before: the page's white, a line's black.
            if (hasLast && pixel.Rgb() == last) {
                *index++ = lastIndex;
                continue;
            }
            const Color colour = simplify(pixel);
            // The map and the palette grow together, so the size before insertion is the new
            // colour's palette position. A 257th colour would wrap to 0, but the size test below
            // returns before that index is stored.
            const auto [entry, isNew] = indexOf.try_emplace(colour.Rgb(), static_cast<uint8_t>(indexOf.size()));
            if (isNew) result.palette.push_back(colour);
            if (result.palette.size() > maxColours) return false;
            hasLast = true;
            // Holds the pixel before `simplify`, so a repeated pixel skips both the simplifying
            // and the lookup.
            last = pixel.Rgb();
            lastIndex = entry->second;
            *index++ = entry->second;
        }
    }
    return true;
}

}  // namespace

IndexedImage ReduceToPalette(const RasterImage& image, Color background, size_t maxColours) {
    maxColours = std::clamp<size_t>(maxColours, 2, MaxColours);
    // RGB pixels are read where they are; anything else is converted first.
    const RasterImage converted = IsRgb(image.Format()) ? RasterImage() : ConvertedImage(image, PixelFormat::Bgr24);
    const RasterImage& source = converted.IsValid() ? converted : image;
    IndexedImage result{RasterImage(PixelFormat::Indexed8, image.Width(), image.Height()), {}};
    if (AssignIndices(source, background, maxColours, result, std::identity{})) return result;
    // The largest fixed palette that fits.
    if (maxColours < SystemColours.size()) {
        AssignIndices(source, background, maxColours, result, NearestOfBlackAndWhite);
    } else if (maxColours < MaxColours) {
        AssignIndices(source, background, maxColours, result, NearestSystemColour);
    } else {
        AssignIndices(source, background, maxColours, result, NearestFixedColour);
    }
    return result;
}

}  // namespace vesk
