/*
 * Resizes planar YUV pictures through swscale, keeping their pixel format. ScaleWithSwscale checks
 * both pictures, opens a context for that one call, collects plane pointers and strides through
 * PlanesOf, and has the rows written straight into the destination's planes. FfmpegPlanarScaler
 * wraps this as a callback.
 */
#include "vesk/video/ffmpeg_scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <array>
#include <memory>

#include "ffmpeg_pixel_formats.h"
#include "vesk/video/ffmpeg_library.h"

namespace vesk {
namespace {

// The filter reaches swscale by a plain cast, so these values must equal its flags.
static_assert(static_cast<int>(SwscaleFilter::Bilinear) == SWS_BILINEAR);
static_assert(static_cast<int>(SwscaleFilter::Bicubic) == SWS_BICUBIC);

/// The three planes of a picture as the scaler takes them; false unless the picture has all three.
template <class Byte>
bool PlanesOf(auto& image, std::array<Byte*, 4>& planes, std::array<int, 4>& strides) {
    const PlaneId ids[] = {PlaneId::Main, PlaneId::U, PlaneId::V};
    for (size_t at = 0; at < std::size(ids); ++at) {
        const auto plane = image.GetPlane(ids[at]);
        if (!plane.data || plane.height < 1) return false;
        planes[at] = plane.data;
        strides[at] = static_cast<int>(plane.stride);
    }
    return true;
}

}  // namespace

bool ScaleWithSwscale(const RasterImage& source, RasterImage& destination, SwscaleFilter filter) {
    const PixelFormat format = destination.Format();
    // Sizes may differ but formats may not: one format describes both ends of the context.
    if (!destination.IsValid() || !source.IsValid() || !IsYuv(format) || source.Format() != format) return false;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    // Frees the context on every later return, including the one for a missing plane.
    const auto release = [&library](SwsContext* context) { library.FreeScaleContext(context); };
    const std::unique_ptr<SwsContext, decltype(release)> context(
        library.ScaleContext(source.Width(), source.Height(), FfmpegPixelFormatOf(format), destination.Width(),
                             destination.Height(), FfmpegPixelFormatOf(format), static_cast<int>(filter)),
        release);
    if (!context) return false;
    // Four entries, of which PlanesOf fills three; the last stays null with stride 0.
    std::array<const uint8_t*, 4> from{};
    std::array<uint8_t*, 4> to{};
    std::array<int, 4> fromStrides{};
    std::array<int, 4> toStrides{};
    if (!PlanesOf<const uint8_t>(source, from, fromStrides) || !PlanesOf<uint8_t>(destination, to, toStrides)) {
        return false;
    }
    // The whole source goes in as one slice; zero rows or a negative error counts as failure.
    return library.Scale(context.get(), from.data(), fromStrides.data(), source.Height(), to.data(), toStrides.data()) >
           0;
}

PlanarScaler FfmpegPlanarScaler() {
    // The callback takes the destination first, ScaleWithSwscale the source. Any filter but
    // Bicubic becomes Bilinear.
    return [](RasterImage& destination, const RasterImage& source, ScaleFilter filter) {
        return ScaleWithSwscale(source, destination,
                                filter == ScaleFilter::Bicubic ? SwscaleFilter::Bicubic : SwscaleFilter::Bilinear);
    };
}

}  // namespace vesk
