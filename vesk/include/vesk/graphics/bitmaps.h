#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

#include "vesk/core/strings.h"
#include "vesk/graphics/device_context.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/image/raster_image.h"

namespace vesk {

/// A 32-bit bitmap whose pixels (0xAARRGGBB, top row first) can be reached directly.
struct DibSection {
    UniqueBitmap bitmap;
    std::span<uint32_t> pixels;
};

/// All pixels are zero. The bitmap is null when it cannot be made.
DibSection CreateDibSection(int width, int height);

std::optional<SIZE> GetBitmapSize(HBITMAP bitmap);

/// A 32-bit DIB section with the image's pixels and premultiplied alpha, ready for AlphaBlend, menus and image lists.
UniqueBitmap RasterImageToDib(const RasterImage& image);
/// The reverse. Only a 32-bit DIB section has alpha. The image is invalid on failure.
RasterImage BitmapToRasterImage(HBITMAP bitmap);
UniqueIcon RasterImageToIcon(const RasterImage& image);
UniqueIcon RasterImageToCursor(const RasterImage& image, POINT hotSpot);

/// A Bgra32 copy in another size, in which transparent pixels lend no colour to their neighbours. Meant for icons.
RasterImage ResampleWithAlpha(const RasterImage& source, int width, int height);
/// A half-transparent grey copy.
RasterImage MakeDisabledImage(const RasterImage& image);
/// A toolbar's disabled button: grey at a third of full cover, with light grey 0xC0C0C0, the background of older
/// toolbar pictures, left out.
RasterImage MakeGreyedImage(const RasterImage& image);

/// A bitmap with straight alpha, or an 8-bit one whose light grey is transparent, made ready for AlphaBlend. Others are
/// returned as they are.
UniqueBitmap PremultiplyAlpha(UniqueBitmap bitmap);
/// A half-transparent grey copy of a 24-bit or premultiplied 32-bit bitmap.
UniqueBitmap MakeDisabledCopy(HBITMAP bitmap);

/// Blends a bitmap by its premultiplied alpha; one of fewer than 32 bits is opaque.
void AlphaBlendBitmap(HDC dc, HBITMAP bitmap, int x, int y);
void AlphaBlendBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);
/// Light grey (192, 192, 192) is transparent.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y);

/// Draws an image at the origin without blending, cut to the given size.
bool BlitRasterImage(HDC dc, const RasterImage& image, int width, int height);

/// The bytes of one of the program's resources; none when it is not there.
ByteSpan ResourceBytes(const wchar_t* name, const wchar_t* type);

/// Owns a picture as a bitmap that is ready for blending. A failed load leaves it empty.
class ResourceImage {
public:
    HBITMAP Handle() const { return bitmap_.get(); }

    /// Encoded image data in an RCDATA resource, or else a bitmap resource, at its own size.
    [[nodiscard]] bool LoadResourceBitmap(const wchar_t* name);
    [[nodiscard]] bool LoadById(int id) { return LoadResourceBitmap(MAKEINTRESOURCEW(id)); }
    /// Encoded image data in an RCDATA resource, resampled to the size.
    [[nodiscard]] bool LoadResourceImage(const wchar_t* name, int width, int height);
    [[nodiscard]] bool LoadFromFile(const WideString& bitmapPath);

    void AlphaBlendHeld(HDC dc, int x, int y) const { AlphaBlendBitmap(dc, Handle(), x, y); }
    void AlphaBlendHeldStretched(HDC dc, int x, int y, int width, int height) const {
        AlphaBlendBitmap(dc, Handle(), x, y, width, height);
    }

    /// The greyed copy, made on first use.
    HBITMAP DisabledHandle() const;

private:
    bool Hold(UniqueBitmap bitmap);

    UniqueBitmap bitmap_;
    mutable UniqueBitmap disabled_;
};

// Pictures decoded by OLE (BMP, JPEG, GIF); null on failure.
UniqueBitmap LoadOlePictureResource(const wchar_t* name);
UniqueBitmap LoadOlePicturePath(const WideString& pathOrUrl);

}  // namespace vesk
