#include "indexed_image.h"

#include <algorithm>
#include <unordered_map>

#include "../pixels/pixel_layout.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

constexpr size_t MaxColours = 256;
constexpr int CubeSide = 6;
constexpr int GreyCount = MaxColours - CubeSide * CubeSide * CubeSide;

/// The nearest of `count` evenly spaced levels.
uint8_t NearestLevel(int value, int count) {
    const int steps = count - 1;
    return LowByte((value * steps + 127) / 255 * 255 / steps);
}

Color NearestFixedColour(Color c) {
    constexpr int greyTolerance = 16;
    const auto [least, most] = std::minmax({c.red, c.green, c.blue});
    if (most - least <= greyTolerance) return Grey(NearestLevel((least + most) / 2, GreyCount));
    return {NearestLevel(c.red, CubeSide), NearestLevel(c.green, CubeSide), NearestLevel(c.blue, CubeSide)};
}

/// False when `simplify` leaves more colours than a palette holds.
bool AssignIndices(const RasterImage& image, Color background, IndexedImage& result, auto simplify) {
    const bool blends = HasAlpha(image.Format());
    std::unordered_map<uint32_t, uint8_t> indexOf;
    std::vector<Color> pixels(image.Width());
    result.palette.clear();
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
            const auto [entry, isNew] = indexOf.try_emplace(colour.Rgb(), static_cast<uint8_t>(indexOf.size()));
            if (isNew) result.palette.push_back(colour);
            if (result.palette.size() > MaxColours) return false;
            hasLast = true;
            last = pixel.Rgb();
            lastIndex = entry->second;
            *index++ = entry->second;
        }
    }
    return true;
}

}  // namespace

IndexedImage ReduceToPalette(const RasterImage& image, Color background) {
    // RGB pixels are read where they are; anything else is converted first.
    const RasterImage converted = IsRgb(image.Format()) ? RasterImage() : ConvertedImage(image, PixelFormat::Bgr24);
    const RasterImage& source = converted.IsValid() ? converted : image;
    IndexedImage result{RasterImage(PixelFormat::Indexed8, image.Width(), image.Height()), {}};
    if (!AssignIndices(source, background, result, std::identity{})) {
        AssignIndices(source, background, result, NearestFixedColour);
    }
    return result;
}

}  // namespace vesk
