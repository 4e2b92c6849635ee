#pragma once

#include <cstdint>

#include "vesk/image/pixel_format.h"

namespace vesk {

inline constexpr double MetresPerInch = 0.0254;

/// Pixels per metre for a resolution in dots per inch, truncated; 0 for a value that is no resolution.
int PixelsPerMetre(double dotsPerInch);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

/// The largest size in the proportions of `aspect` that fits in `box`; 0 x 0 when either has a side of 0.
PixelSize FitSize(PixelSize aspect, PixelSize box);

/// Describes an image without holding its pixels. The planes lie one after another, the main plane first.
struct ImageInfo {
    PixelFormat format = PixelFormat::None;
    int32_t width = 0;
    int32_t height = 0;
    int32_t aspectX = 1;  ///< The shape of one pixel is aspectX : aspectY, kept reduced.
    int32_t aspectY = 1;
    int32_t resolutionX = 0;  ///< Pixels per metre; 0 when not given.
    int32_t resolutionY = 0;
    int32_t stride = 0;   ///< Bytes per row of the main plane.
    int32_t strideU = 0;  ///< For Nv12: of the plane of U, V pairs.
    int32_t strideV = 0;
    int32_t widthU = 0;  ///< Samples per row of the U plane; 0 for half the width, rounded up.
    int32_t widthV = 0;
    int32_t heightU = 0;    ///< Rows of the chroma planes; 0 for half the height, rounded up.
    int32_t heightV = 0;    ///< Equal to `heightU`.
    int32_t planeMode = 0;  ///< How the planes lie in the buffer; only 0, one after another, is made.

    ImageInfo() = default;
    /// With the default strides. A row too long to describe leaves the descriptor incomplete, and so does Nv12, whose
    /// producer sets `stride` and `strideU`.
    ImageInfo(PixelFormat pixelFormat, int pixelWidth, int pixelHeight);

    /// Gives every plane its default stride.
    void ComputeStride();
    /// Gives every plane its default stride rounded up to a multiple of 16.
    void ComputeAlignedStride();

    /// True when there is a format and a size, and each plane's stride holds a row.
    bool IsComplete() const;
    PixelSize Size() const { return {width, height}; }
    bool SameSize(const ImageInfo& other) const { return Size() == other.Size(); }
    int ChromaWidthU() const { return widthU != 0 ? widthU : ChromaCount(width); }
    int ChromaWidthV() const { return widthV != 0 ? widthV : ChromaCount(width); }
    int ChromaWidth() const { return ChromaWidthU(); }
    int ChromaHeight() const { return heightU != 0 ? heightU : ChromaCount(height); }

    /// Bytes in the main plane, which is also where the next plane starts.
    uint64_t MainPlaneSize() const;
    uint64_t BufferSize() const;
    uint64_t PackedBufferSize() const { return ImageByteSize(format, width, height); }
    uint64_t AlignedBufferSize() const;

    /// Ignored unless both terms are positive.
    void SetAspectRatio(int x, int y);
    /// Stores both resolutions and the pixel shape that follows from them.
    void SetResolution(int x, int y);
    void CopyResolutionAndAspect(const ImageInfo& source);
    /// The horizontal resolution that agrees with `resolutionY` and the pixel shape.
    double ShapedResolutionX() const;
    /// Stretches one side so that the pixels become square. The strides are left as they are.
    void SquarePixels();

    bool operator==(const ImageInfo&) const = default;
};

}  // namespace vesk
