#include "vesk/image/gdi_image.h"

#include <vector>

#include "../pixels/pixel_layout.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

const BITMAPINFO* AsBitmapInfo(const BITMAPV4HEADER& header) {
    return reinterpret_cast<const BITMAPINFO*>(&header);
}

/// GDI assumes the default stride.
bool HasDibRows(const RasterImage& image) {
    return image.Stride() == RowStride(image.Format(), image.Width());
}

bool ReadBitmap(HDC dc, HBITMAP bitmap, RasterImage& image) {
    if (!image.Lock()) return false;
    if (!HasDibRows(image)) {
        RasterImage packed(image.Format(), image.Width(), image.Height());
        return ReadBitmap(dc, bitmap, packed) && image.CopyPixels(packed);
    }
    BITMAPV4HEADER header = MakeBitmapV4Header(image.Info());
    return GetDIBits(dc, bitmap, 0, image.Height(), image.WritableBits(), reinterpret_cast<BITMAPINFO*>(&header),
                     DIB_RGB_COLORS) != 0;
}

/// What the device context shows in an area; empty when it cannot be read.
RasterImage CaptureArea(HDC dc, int x, int y, PixelSize size) {
    RasterImage area(PixelFormat::Bgr24, size.width, size.height);
    const UniqueBitmap bitmap(CreateCompatibleBitmap(dc, size.width, size.height));
    const UniqueDC memory(CreateCompatibleDC(dc));
    const HGDIOBJ replaced = SelectObject(memory.get(), bitmap.get());
    const bool copied = replaced && BitBlt(memory.get(), 0, 0, size.width, size.height, dc, x, y, SRCCOPY);
    SelectObject(memory.get(), replaced);
    if (!copied || !ReadBitmap(memory.get(), bitmap.get(), area)) area.Clear();
    return area;
}

}  // namespace

BITMAPV4HEADER MakeBitmapV4Header(const ImageInfo& info) {
    BITMAPV4HEADER header{};
    header.bV4Size = sizeof header;
    header.bV4Width = info.width;
    header.bV4Height = -info.height;
    header.bV4Planes = 1;
    // GDI is given no layout of Xrgb1555 (nor of the planar and indexed formats): bit count 0, which it refuses.
    header.bV4BitCount = IsRgb(info.format) && info.format != PixelFormat::Xrgb1555
                             ? static_cast<WORD>(PixelFormatBitsPerPixel(info.format))
                             : 0;
    if (info.format == PixelFormat::Rgb565 || info.format == PixelFormat::Argb1555) {
        const bool wideGreen = info.format == PixelFormat::Rgb565;
        header.bV4V4Compression = BI_BITFIELDS;
        header.bV4RedMask = wideGreen ? 0xF800 : 0x7C00;
        header.bV4GreenMask = wideGreen ? 0x07E0 : 0x03E0;
        header.bV4BlueMask = 0x001F;
        header.bV4AlphaMask = wideGreen ? 0 : 0x8000;
    }
    return header;
}

std::optional<BitmapInfo> MakeBitmapInfo(const ImageInfo& info) {
    if (!IsRgb(info.format)) return std::nullopt;
    const BITMAPV4HEADER full = MakeBitmapV4Header(info);
    BitmapInfo result{AsBitmapInfo(full)->bmiHeader, {full.bV4RedMask, full.bV4GreenMask, full.bV4BlueMask}};
    result.header.biSize = sizeof result.header;
    result.header.biBitCount = static_cast<WORD>(PixelFormatBitsPerPixel(info.format));
    result.header.biSizeImage = info.PackedBufferSize() <= MAXDWORD ? static_cast<DWORD>(info.PackedBufferSize()) : 0;
    return result;
}

bool DrawImageToDC(HDC dc, const RasterImage& image, int x, int y) {
    if (!image.IsValid() || !IsRgb(image.Format())) return false;
    if (HasDibRows(image)) {
        const BITMAPV4HEADER header = MakeBitmapV4Header(image.Info());
        return SetDIBitsToDevice(dc, x, y, image.Width(), image.Height(), 0, 0, 0, image.Height(), image.Bits(),
                                 AsBitmapInfo(header), DIB_RGB_COLORS) > 0;
    }
    // Rows of another length are handed over one at a time, as bitmaps of one row, so nothing is copied.
    const BITMAPV4HEADER row = MakeBitmapV4Header(ImageInfo(image.Format(), image.Width(), 1));
    bool drawn = true;
    for (int r = 0; r < image.Height(); ++r) {
        drawn = SetDIBitsToDevice(dc, x, y + r, image.Width(), 1, 0, 0, 0, 1, image.Row(r), AsBitmapInfo(row),
                                  DIB_RGB_COLORS) > 0 &&
                drawn;
    }
    return drawn;
}

bool DrawImageBlended(HDC dc, const RasterImage& image, int x, int y) {
    if (!image.IsValid()) return false;
    // The copy of the area below has rows of 24-bit pixels padded to whole DWORDs. Where memory is short for it, or it
    // cannot be had, the picture is drawn as it is.
    if (!MayAllocate(ImageByteSize(PixelFormat::Bgr24, image.Width(), image.Height()))) {
        return DrawImageToDC(dc, image, x, y);
    }
    RasterImage area = CaptureArea(dc, x, y, image.Info().Size());
    if (!area.IsValid()) return DrawImageToDC(dc, image, x, y);
    // Xrgb1555 and the formats that are not RGB carry no alpha that blending reads: each of their pixels weighs
    // nothing, and the area stays as it was.
    const bool weighs = IsRgb(image.Format()) && image.Format() != PixelFormat::Xrgb1555;
    const int blendedRows = weighs ? image.Height() : 0;
    std::vector<Color> pixels(image.Width());
    for (int row = 0; row < blendedRows; ++row) {
        UnpackPixels(image.Format(), image.Row(row), pixels);
        uint8_t* below = area.Row(row);
        for (const Color pixel : pixels) {
            Bgr24Layout::Write(below, BlendOnto(pixel, Bgr24Layout::Read(below)));
            below += Bgr24Layout::Size;
        }
    }
    return DrawImageToDC(dc, area, x, y);
}

DcBitmap::DcBitmap(RasterImage& image) : image_(image), dc_(CreateCompatibleDC(nullptr)) {
    const UniqueDC screen(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    bitmap_.reset(CreateCompatibleBitmap(screen.get(), image.Width(), image.Height()));
    replaced_ = SelectObject(Dc(), bitmap_.get());
    if (image.Lock()) DrawImageToDC(Dc(), image, 0, 0);
    SetBkMode(Dc(), TRANSPARENT);
}

bool DcBitmap::ReadImageBack() {
    SelectObject(Dc(), replaced_);  // GetDIBits needs a bitmap that is not selected.
    const bool read = ReadBitmap(Dc(), bitmap_.get(), image_);
    SelectObject(Dc(), bitmap_.get());
    return read;
}

}  // namespace vesk
