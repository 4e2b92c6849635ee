#include "vesk/graphics/bitmaps.h"

#include <objbase.h>
#include <olectl.h>
#include <shlwapi.h>

#include "../smooth/pixel_target.h"
#include "vesk/core/com.h"
#include "vesk/image/gdi_image.h"
#include "vesk/image/image_loading.h"

namespace vesk {
namespace {

constexpr Color TransparentGrey{192, 192, 192};
constexpr int OlePictureResourceType = 800;

BITMAPINFO TopDownBgra(int width, int height) {
    return {
        {.biSize = sizeof(BITMAPINFOHEADER), .biWidth = width, .biHeight = -height, .biPlanes = 1, .biBitCount = 32}};
}

BITMAP Describe(HBITMAP bitmap) {
    BITMAP description{};
    GetObjectW(bitmap, sizeof description, &description);
    return description;
}

bool HasAlphaChannel(HBITMAP bitmap) {
    const BITMAP description = Describe(bitmap);
    return description.bmBitsPixel == 32 && description.bmBits;
}

/// The pixels as they are stored, each passed through `convert`.
template <class Convert>
RasterImage ReadPixels(HBITMAP bitmap, const Convert& convert) {
    const BITMAP description = Describe(bitmap);
    RasterImage image(PixelFormat::Bgra32, description.bmWidth, description.bmHeight);
    BITMAPINFO info = TopDownBgra(image.Width(), image.Height());
    if (!image.IsValid() ||
        GetDIBits(ClientDC().get(), bitmap, 0, image.Height(), image.Row(0), &info, DIB_RGB_COLORS) == 0) {
        return {};
    }
    std::vector<Color> row(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
        image.ReadRow(y, row);
        std::ranges::transform(row, row.begin(), convert);
        image.WriteRow(y, row);
    }
    return image;
}

template <class Convert>
UniqueBitmap WritePixels(const RasterImage& image, const Convert& convert) {
    DibSection section = image.IsValid() ? CreateDibSection(image.Width(), image.Height()) : DibSection{};
    if (section.bitmap) {
        std::vector<Color> row(image.Width());
        auto pixel = section.pixels.begin();
        for (int y = 0; y < image.Height(); ++y) {
            image.ReadRow(y, row);
            pixel = std::ranges::transform(row, pixel, [&](Color color) { return convert(color).Argb(); }).out;
        }
    }
    return std::move(section.bitmap);
}

Color WithGreyTransparent(Color pixel) {
    return pixel.Rgb() == TransparentGrey.Rgb() ? colors::Transparent : pixel.WithAlpha(Color::Opaque);
}

UniqueBitmap LoadDibSection(HINSTANCE module, const wchar_t* name, UINT flags) {
    return UniqueBitmap(
        static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, flags | LR_CREATEDIBSECTION)));
}

UniqueBitmap CopyOfPicture(const ComPtr<IPicture>& picture) {
    OLE_HANDLE handle = 0;
    if (!picture || FAILED(picture->get_Handle(&handle))) {
        return {};
    }
    return RasterImageToDib(ReadPixels(static_cast<HBITMAP>(LongToHandle(static_cast<LONG>(handle))),
                                       [](Color pixel) { return pixel.WithAlpha(Color::Opaque); }));
}

UniqueIcon MakeIcon(const RasterImage& image, ICONINFO info) {
    const UniqueBitmap color = WritePixels(image, std::identity());
    if (!color) {
        return {};
    }
    // Drawing in colour follows the alpha channel; the mask serves where the system draws the icon's outline alone, as
    // on a disabled button. A set bit is transparent.
    const size_t stride = static_cast<size_t>((image.Width() + 15) / 16 * 2);
    ByteBuffer maskBits(stride * image.Height());
    std::vector<Color> row(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
        image.ReadRow(y, row);
        for (int x = 0; x < image.Width(); ++x) {
            if (row[x].alpha < 128) maskBits[stride * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    const UniqueBitmap mask(CreateBitmap(image.Width(), image.Height(), 1, 1, maskBits.data()));
    info.hbmMask = mask.get();
    info.hbmColor = color.get();
    return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace

ByteSpan ResourceBytes(const wchar_t* name, const wchar_t* type) {
    const HRSRC resource = FindResourceW(nullptr, name, type);
    const void* bytes = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
    return bytes ? ByteSpan(static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, resource)) : ByteSpan();
}

DibSection CreateDibSection(int width, int height) {
    if (width < 1 || height < 1) {
        return {};
    }
    const BITMAPINFO info = TopDownBgra(width, height);
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const size_t count = bitmap ? static_cast<size_t>(width) * height : 0;
    return {std::move(bitmap), {static_cast<uint32_t*>(bits), count}};
}

std::optional<SIZE> GetBitmapSize(HBITMAP bitmap) {
    const BITMAP description = GetObjectType(bitmap) == OBJ_BITMAP ? Describe(bitmap) : BITMAP{};
    return description.bmWidth > 0 ? std::optional(SIZE{description.bmWidth, description.bmHeight}) : std::nullopt;
}

UniqueBitmap RasterImageToDib(const RasterImage& image) {
    return WritePixels(image, Premultiplied);
}

RasterImage BitmapToRasterImage(HBITMAP bitmap) {
    const bool hasAlpha = HasAlphaChannel(bitmap);
    return ReadPixels(bitmap,
                      [&](Color pixel) { return hasAlpha ? Unpremultiplied(pixel) : pixel.WithAlpha(Color::Opaque); });
}

UniqueIcon RasterImageToIcon(const RasterImage& image) {
    return MakeIcon(image, {.fIcon = TRUE});
}

UniqueIcon RasterImageToCursor(const RasterImage& image, POINT hotSpot) {
    return MakeIcon(image, {.xHotspot = static_cast<DWORD>(hotSpot.x), .yHotspot = static_cast<DWORD>(hotSpot.y)});
}

UniqueBitmap PremultiplyAlpha(UniqueBitmap bitmap) {
    switch (Describe(bitmap.get()).bmBitsPixel) {
        case 32:
            return RasterImageToDib(ReadPixels(bitmap.get(), std::identity()));
        case 8:
            return RasterImageToDib(ReadPixels(bitmap.get(), WithGreyTransparent));
        default:
            return bitmap;
    }
}

RasterImage MakeDisabledImage(const RasterImage& image) {
    RasterImage disabled(PixelFormat::Bgra32, image.Width(), image.Height());
    std::vector<Color> row(image.Width());
    for (int y = 0; image.IsValid() && y < disabled.Height(); ++y) {
        image.ReadRow(y, row);
        for (Color& pixel : row) {
            const auto grey = static_cast<uint8_t>((30 * pixel.red + 59 * pixel.green + 11 * pixel.blue) / 100);
            pixel = {grey, grey, grey, static_cast<uint8_t>(pixel.alpha / 2)};
        }
        disabled.WriteRow(y, row);
    }
    return disabled;
}

RasterImage MakeGreyedImage(const RasterImage& image) {
    constexpr int Cover = 85;
    constexpr Color Background = {0xC0, 0xC0, 0xC0, 0xFF};
    RasterImage greyed(PixelFormat::Bgra32, image.Width(), image.Height());
    std::vector<Color> row(image.Width());
    for (int y = 0; image.IsValid() && y < greyed.Height(); ++y) {
        image.ReadRow(y, row);
        for (Color& pixel : row) {
            if (pixel.alpha == 0 || pixel == Background) {
                pixel = {0, 0, 0, 0};
                continue;
            }
            const auto grey = static_cast<uint8_t>(0.11 * pixel.blue + 0.59 * pixel.green + 0.30 * pixel.red);
            // A pixel that covers its place only in part keeps that part of the cover.
            pixel = {grey, grey, grey, static_cast<uint8_t>(Cover * pixel.alpha / 255)};
        }
        greyed.WriteRow(y, row);
    }
    return greyed;
}

UniqueBitmap MakeDisabledCopy(HBITMAP bitmap) {
    return RasterImageToDib(MakeDisabledImage(BitmapToRasterImage(bitmap)));
}

void AlphaBlendBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    if (const auto size = GetBitmapSize(bitmap)) {
        AlphaBlendBitmap(dc, bitmap, x, y, size->cx, size->cy);
    }
}

void AlphaBlendBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
    const auto size = GetBitmapSize(bitmap);
    if (!size) {
        return;
    }
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, Color::Opaque, HasAlphaChannel(bitmap) ? BYTE{AC_SRC_ALPHA} : BYTE{0}};
    const UniqueDC source(CreateCompatibleDC(nullptr));
    const SelectedObject selected(source.get(), bitmap);
    GdiAlphaBlend(dc, x, y, width, height, source.get(), 0, 0, size->cx, size->cy, blend);
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    AlphaBlendBitmap(dc, RasterImageToDib(ReadPixels(bitmap, WithGreyTransparent)).get(), x, y);
}

bool BlitRasterImage(HDC dc, const RasterImage& image, int width, int height) {
    const SavedDC saved(dc);
    IntersectClipRect(dc, 0, 0, width, height);
    return DrawImageToDC(dc, image, 0, 0);
}

bool ResourceImage::Hold(UniqueBitmap bitmap) {
    bitmap_ = std::move(bitmap);
    disabled_.reset();
    return static_cast<bool>(bitmap_);
}

bool ResourceImage::LoadResourceBitmap(const wchar_t* name) {
    if (ResourceBytes(name, RT_RCDATA).empty()) {
        return Hold(PremultiplyAlpha(LoadDibSection(GetModuleHandleW(nullptr), name, 0)));
    }
    return Hold(RasterImageToDib(LoadImageFromResource(name)));
}

bool ResourceImage::LoadResourceImage(const wchar_t* name, int width, int height) {
    return Hold(RasterImageToDib(ResampleWithAlpha(LoadImageFromResource(name), width, height)));
}

bool ResourceImage::LoadFromFile(const WideString& bitmapPath) {
    return Hold(LoadDibSection(nullptr, bitmapPath.c_str(), LR_LOADFROMFILE));
}

HBITMAP ResourceImage::DisabledHandle() const {
    if (bitmap_ && !disabled_) {
        disabled_ = MakeDisabledCopy(bitmap_.get());
    }
    return disabled_.get();
}

UniqueBitmap LoadOlePictureResource(const wchar_t* name) {
    const ComScope com;
    const ByteSpan bytes = ResourceBytes(name, MAKEINTRESOURCEW(OlePictureResourceType));
    const auto stream = ComPtr<IStream>::Adopt(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    ComPtr<IPicture> picture;
    if (stream && !bytes.empty()) {
        OleLoadPicture(stream.get(), static_cast<LONG>(bytes.size()), FALSE, IID_PPV_ARGS(picture.put()));
    }
    return CopyOfPicture(picture);
}

UniqueBitmap LoadOlePicturePath(const WideString& pathOrUrl) {
    const ComScope com;
    WideString writable = pathOrUrl;
    ComPtr<IPicture> picture;
    OleLoadPicturePath(writable.data(), nullptr, 0, 0, IID_PPV_ARGS(picture.put()));
    return CopyOfPicture(picture);
}

}  // namespace vesk
