#include "vesk/image/image_operations.h"

#include <algorithm>
#include <vector>

#include "../pixels/pixel_layout.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/pixel_iterator.h"

namespace vesk {
namespace {

/// Passes every pixel of an RGB image through `map` into a valid RGB image of its size, which may be the same one.
void MapPixels(const RasterImage& source, RasterImage& destination, auto map) {
    std::vector<Color> pixels(source.Width());
    for (int y = 0; y < destination.Height(); ++y) {
        UnpackPixels(source.Format(), source.Row(y), pixels);
        std::ranges::transform(pixels, pixels.begin(), map);
        PackPixels(destination.Format(), pixels, destination.Row(y));
    }
}

uint8_t ScaleChannel(int value, int factor) {
    return LowByte(((value * factor + 1) * 257) >> 16);
}

/// Reverses `count` samples of `size` bytes that lie `step` bytes apart.
void ReverseSamples(uint8_t* first, int count, int size, ptrdiff_t step) {
    for (uint8_t* last = first + (count - 1) * step; first < last; first += step, last -= step) {
        std::swap_ranges(first, first + size, last);
    }
}

/// Every pixel of an odd width is mirrored too: the last one, alone in its pair, moves to the front with its pair's
/// chroma, and the half pair that then ends the row repeats its new luma in both places.
void MirrorYuy2Row(uint8_t* row, int width) {
    ReverseSamples(row, width, 1, 2);
    ReverseSamples(row + 1, ChromaCount(width), 1, 4);
    ReverseSamples(row + 3, ChromaCount(width), 1, 4);
    if (width % 2 != 0) row[2 * width] = row[2 * width - 2];
}

void MirrorPlane(const Plane& plane, PixelFormat format) {
    const int size = std::max(1, BytesPerPixel(format));
    for (int y = 0; y < plane.height; ++y) {
        if (format == PixelFormat::Yuy2) {
            MirrorYuy2Row(plane.Row(y), plane.width);
        } else {
            ReverseSamples(plane.Row(y), plane.width, size, size);
        }
    }
}

}  // namespace

RasterImage MakeTranslucentCopy(const RasterImage& source, int opacity) {
    if (!source.IsValid()) return {};
    opacity = std::clamp<int>(opacity, 0, Color::Opaque);
    RasterImage copy(PixelFormat::Bgra32, source.Width(), source.Height());
    // Pixel by pixel as the iterator reads them, so that a format without colours still gives a copy of its size.
    PixelIterator from;
    from.Init(source);
    PixelIterator to;
    to.InitWriter(copy);
    for (; !from.AtEnd() && !to.AtEnd(); from.Advance(), to.Advance()) {
        const Color pixel = from.Read();
        to.Write(pixel.WithAlpha(ScaleChannel(pixel.alpha, opacity)));
    }
    return copy;
}

TaskResult FlattenAlpha(RasterImage& image) {
    if (!image.IsValid()) return TaskResult::Failed;
    if (image.Format() == PixelFormat::Bgra32) {
        // Film frames come here opaque, nearly every pixel of them: those stay as they are.
        for (int y = 0; y < image.Height(); ++y) {
            uint8_t* pixel = image.Row(y);
            uint8_t* const end = pixel + ptrdiff_t{image.Width()} * 4;
            // A whole row at once: the alpha bytes of all its pixels together.
            uint8_t alphas = Color::Opaque;
            for (const uint8_t* alpha = pixel + 3; alpha < end; alpha += 4) alphas &= *alpha;
            if (alphas == Color::Opaque) continue;
            for (; pixel != end; pixel += 4) {
                if (const uint8_t alpha = pixel[3]; alpha != Color::Opaque) {
                    for (int channel = 0; channel < 3; ++channel) pixel[channel] = ScaleChannel(pixel[channel], alpha);
                    pixel[3] = Color::Opaque;
                }
            }
        }
    } else if (HasAlpha(image.Format())) {
        MapPixels(image, image, [](Color c) {
            return Color{ScaleChannel(c.red, c.alpha), ScaleChannel(c.green, c.alpha), ScaleChannel(c.blue, c.alpha)};
        });
    }
    return TaskResult::Done;
}

RasterImage FlattenToBgr24(const RasterImage& source, std::optional<Color> background) {
    RasterImage flat = ConvertedImage(source, PixelFormat::Bgr24);
    if (background && HasAlpha(source.Format())) {
        MapPixels(source, flat, [&](Color c) { return c.IsOpaque() ? c : BlendOnto(c, *background); });
    }
    return flat;
}

TaskResult MakeGreyscale(RasterImage& image) {
    if (!image.IsValid()) return TaskResult::Failed;
    // Rgb24 is not among the formats turned grey: an anymap writer then takes its red channel as the grey value.
    if (!IsRgb(image.Format()) || image.Format() == PixelFormat::Rgb24) return TaskResult::Done;
    const bool keepsAlpha = image.Format() != PixelFormat::Argb1555;
    MapPixels(image, image, [=](Color c) {
        return Grey(LowByte((76 * c.red + 155 * c.green + 25 * c.blue) >> 8), keepsAlpha ? c.alpha : Color::Opaque);
    });
    return TaskResult::Done;
}

TaskResult FlipImage(RasterImage& image, FlipMode mode) {
    const PixelFormat format = image.Format();
    if (!image.IsValid() || format >= PixelFormat::Nv12) return TaskResult::Failed;
    if (mode < FlipMode::None || mode > FlipMode::Both) return IsRgb(format) ? TaskResult::Failed : TaskResult::Done;
    if (mode == FlipMode::UpsideDown && IsRgb(format) && image.Height() < 2) return TaskResult::Failed;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        const Plane plane = image.GetPlane(id);
        if (!plane.data) break;
        if (mode == FlipMode::UpsideDown || mode == FlipMode::Both) {
            // Whole rows, or of the planes of a planar picture the samples of each row.
            const int rowBytes = IsPlanar(format) ? plane.width : static_cast<int>(plane.stride);
            ReverseSamples(plane.data, plane.height, rowBytes, plane.stride);
        }
        if (mode == FlipMode::Mirror || mode == FlipMode::Both) MirrorPlane(plane, format);
    }
    return TaskResult::Done;
}

}  // namespace vesk
