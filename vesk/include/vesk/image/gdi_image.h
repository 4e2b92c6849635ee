#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/unique_handle.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// The top-down DIB header of an image. GDI shows Rgba32 and Rgb24 with red and blue exchanged, and refuses the
/// header of a format that is not RGB.
BITMAPV4HEADER MakeBitmapV4Header(const ImageInfo& info);

/// A BITMAPINFO with room for the channel masks of the 16-bit formats.
struct BitmapInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];

    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

/// Nothing for a format that is not RGB.
std::optional<BitmapInfo> MakeBitmapInfo(const ImageInfo& info);

/// Draws the image at its own size, ignoring alpha. False when nothing was drawn.
bool DrawImageToDC(HDC dc, const RasterImage& image, int x, int y);

/// Draws the image at its own size, blended by its alpha over what the device context shows.
bool DrawImageBlended(HDC dc, const RasterImage& image, int x, int y);

/// A memory device context that starts as a copy of an image, for drawing on the image with GDI.
class DcBitmap {
public:
    /// The image must outlive this object. Text is drawn without filling its cell.
    explicit DcBitmap(RasterImage& image);

    HDC Dc() const { return dc_.get(); }
    /// Copies what has been drawn into the image.
    bool ReadImageBack();

private:
    RasterImage& image_;
    UniqueBitmap bitmap_;  // Declared first: it can only be deleted once the context that holds it is gone.
    UniqueDC dc_;
    HGDIOBJ replaced_ = nullptr;
};

}  // namespace vesk
