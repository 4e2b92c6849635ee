/*
 * Scales an image by averaging the source pixels that lie under each output pixel. AreaTaps works
 * out their shares once for the columns and once for the rows, and ResampleWithAlpha multiplies
 * the two. Colours are summed in proportion to their alpha, so transparent pixels do not tint
 * their neighbours, and Unweighted divides the alpha out again.
 */
#include "vesk/graphics/bitmaps.h"

namespace vesk {
namespace {

/// Red, green and blue times alpha, and alpha.
using WeightedColor = std::array<float, 4>;

struct Tap {
    size_t source;
    float weight;
};

/// For each output pixel, the source pixels under it. An enlarged pixel takes a whole source pixel's width, which
/// interpolates linearly.
std::vector<std::vector<Tap>> AreaTaps(int sourceLength, int length) {
    const float step = static_cast<float>(sourceLength) / static_cast<float>(length);
    const float span = std::max(step, 1.0f);
    std::vector<std::vector<Tap>> taps(length);
    for (int index = 0; index < length; ++index) {
        // From 4 pixels to 2, step and span are 2 and output pixel 0 takes source pixels 0 and 1
        // by half each. From 2 to 4, step is 0.5 and span 1: output pixel 1 covers 0.25 to 1.25
        // and takes 0.75 of pixel 0 and 0.25 of pixel 1.
        const float from = (static_cast<float>(index) + 0.5f) * step - span / 2;
        for (float edge = std::floor(from); edge < from + span; ++edge) {
            const float overlap = std::min(edge + 1, from + span) - std::max(edge, from);
            // The window may reach past the image, as from -0.25 for output pixel 0 of that
            // enlargement. Clamping gives the outer part to the edge pixel, so the weights still
            // add up to one.
            taps[index].push_back(
                {static_cast<size_t>(std::clamp(RoundFloat(edge), 0, sourceLength - 1)), overlap / span});
        }
    }
    return taps;
}

Color Unweighted(const WeightedColor& sum) {
    const auto byte = [](float value) { return static_cast<uint8_t>(std::clamp(RoundFloat(value), 0, 255)); };
    return {byte(sum[0] / sum[3]), byte(sum[1] / sum[3]), byte(sum[2] / sum[3]), byte(sum[3])};
}

}  // namespace

RasterImage ResampleWithAlpha(const RasterImage& source, int width, int height) {
    RasterImage result(PixelFormat::Bgra32, width, height);
    if (!source.IsValid() || !result.IsValid()) {
        return {};
    }
    const auto columns = AreaTaps(source.Width(), width);
    const auto rows = AreaTaps(source.Height(), height);
    std::vector<Color> sourceRow(source.Width());
    std::vector<Color> resultRow(width);
    for (int y = 0; y < height; ++y) {
        std::vector<WeightedColor> sums(width);
        for (const Tap& row : rows[y]) {
            source.ReadRow(static_cast<int>(row.source), sourceRow);
            for (int x = 0; x < width; ++x) {
                for (const Tap& column : columns[x]) {
                    const Color pixel = sourceRow[column.source];
                    const float weight = row.weight * column.weight * pixel.alpha;
                    WeightedColor& sum = sums[x];
                    sum = {sum[0] + pixel.red * weight, sum[1] + pixel.green * weight, sum[2] + pixel.blue * weight,
                           sum[3] + weight};
                }
            }
        }
        std::ranges::transform(sums, resultRow.begin(), Unweighted);
        result.WriteRow(y, resultRow);
    }
    return result;
}

}  // namespace vesk
