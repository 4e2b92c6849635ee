#include "vesk/video/directshow/media_type_tables.h"

#include <dvdmedia.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

#include "vesk/audio/sample_formats.h"
#include "vesk/core/memory.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/frame_timing.h"

namespace vesk {

namespace {

// The subtype of a four-character code.
constexpr GUID SubtypeOf(DWORD code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

const VideoSubtype VideoSubtypes[] = {
    {PixelFormat::Bgra32, MEDIASUBTYPE_RGB32, 32, BI_RGB},
    {PixelFormat::Bgr24, MEDIASUBTYPE_RGB24, 24, BI_RGB},
    {PixelFormat::Rgb565, MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS},
    {PixelFormat::Argb1555, MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS},
    {PixelFormat::Yuy2, MEDIASUBTYPE_YUY2, 16, mmioFOURCC('Y', 'U', 'Y', '2')},
    {PixelFormat::Yuv420, MEDIASUBTYPE_IYUV, 12, mmioFOURCC('I', 'Y', 'U', 'V')},
    // The same planes under their other name, known when a peer proposes it.
    {PixelFormat::Yuv420, SubtypeOf(mmioFOURCC('I', '4', '2', '0')), 12, mmioFOURCC('I', '4', '2', '0')},
};

uint32_t RowBytes(const VideoSubtype& format, int32_t width) {
    if (format.bits == 12) return uint32_t(width);  // The luma plane's.
    return uint32_t((width * format.bits / 8 + 3) / 4 * 4);
}

uint32_t ImageBytes(const VideoSubtype& format, int32_t width, int32_t height) {
    if (format.bits == 12) return uint32_t(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
    return RowBytes(format, width) * uint32_t(height);
}

bool IsYuvCode(DWORD compression) {
    constexpr DWORD Codes[] = {
        mmioFOURCC('I', 'Y', 'U', 'V'), mmioFOURCC('U', 'Y', 'V', 'Y'), mmioFOURCC('A', 'Y', 'U', 'V'),
        mmioFOURCC('I', 'M', 'C', '1'), mmioFOURCC('I', 'M', 'C', '2'), mmioFOURCC('I', 'M', 'C', '3'),
        mmioFOURCC('I', 'M', 'C', '4'), mmioFOURCC('Y', 'U', 'Y', '2'), mmioFOURCC('Y', 'V', '1', '2'),
        mmioFOURCC('N', 'V', '1', '2'), mmioFOURCC('I', '4', '2', '0')};
    return std::ranges::find(Codes, compression) != std::end(Codes);
}

// The MPEG-2 video block, whose header is a VIDEOINFOHEADER2.
constexpr GUID FormatMpeg2Video = {0xe06d80e3, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

}  // namespace

const VideoSubtype* SubtypeFor(PixelFormat pixels) {
    for (const VideoSubtype& row : VideoSubtypes) {
        if (row.pixels == pixels) return &row;
    }
    return nullptr;
}

const VideoSubtype* SubtypeFor(const GUID& subtype) {
    for (const VideoSubtype& row : VideoSubtypes) {
        if (row.subtype == subtype) return &row;
    }
    return nullptr;
}

// The first six words of a DVINFO block, the audio and video source and control packs, of a PAL and an NTSC stream.
constexpr DWORD DvPalPacks[] = {0xC0E00040, 0xFFA0CF3F, 0xC0E00140, 0xFFA0CF3F, 0xFFA0FFFF, 0xFFFCC83F};
constexpr DWORD DvNtscPacks[] = {0xC0C00040, 0xFFA0CF3F, 0xC0C00140, 0xFFA0CF3F, 0xFF80FFFF, 0xFFFCC83F};

PictureHeader HeaderOf(const AM_MEDIA_TYPE& type) {
    PictureHeader header;
    if (!type.pbFormat) return header;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        header.bitmap = &info->bmiHeader;
        header.timePerFrame = info->AvgTimePerFrame;
    } else if ((type.formattype == FORMAT_VideoInfo2 || type.formattype == FormatMpeg2Video) &&
               type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        header.extended = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        header.bitmap = &header.extended->bmiHeader;
        header.timePerFrame = header.extended->AvgTimePerFrame;
    } else if (type.formattype == FORMAT_DvInfo && type.cbFormat >= sizeof DvPalPacks) {
        // A DV stream tells its system only by its source and control packs; it has no bitmap header.
        if (std::memcmp(type.pbFormat, DvPalPacks, sizeof DvPalPacks) == 0) header.timePerFrame = 400'000;
        if (std::memcmp(type.pbFormat, DvNtscPacks, sizeof DvNtscPacks) == 0) header.timePerFrame = 333'667;
    }
    return header;
}

MediaType MajorTypeOnly(const GUID& major) {
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    return MediaType(type);
}

std::optional<MediaType> BuildVideoMediaType(PixelFormat pixels, int32_t width, int32_t height, double frameRate,
                                             bool bottomUp, int32_t aspectX, int32_t aspectY) {
    const VideoSubtype* format = SubtypeFor(pixels);
    if (!format) return std::nullopt;
    const bool square = aspectX <= 0 || aspectY <= 0 || aspectX == aspectY;
    // The three colour masks follow the header of a BI_BITFIELDS format.
    struct {
        VIDEOINFOHEADER2 info;
        DWORD masks[3];
    } extended{};
    struct {
        VIDEOINFOHEADER info;
        DWORD masks[3];
    } plain{};
    BITMAPINFOHEADER& bitmap = square ? plain.info.bmiHeader : extended.info.bmiHeader;
    DWORD* masks = square ? plain.masks : extended.masks;
    const uint32_t bytes = ImageBytes(*format, width, height);
    const RECT whole{0, 0, width, height};
    const DWORD bitRate = DWORD(double(bytes) * frameRate) * 8;
    const REFERENCE_TIME perFrame = frameRate > 0 ? REFERENCE_TIME(std::llround(10'000'000 / frameRate)) : 0;
    if (square) {
        plain.info.rcSource = plain.info.rcTarget = whole;
        plain.info.dwBitRate = bitRate;
        plain.info.AvgTimePerFrame = perFrame;
    } else {
        extended.info.rcSource = extended.info.rcTarget = whole;
        extended.info.dwBitRate = bitRate;
        extended.info.AvgTimePerFrame = perFrame;
        // The shape of the whole picture: its width and height, each times its side of a pixel; reduced only where
        // that does not fit the fields.
        const int64_t x = int64_t{width} * aspectX, y = int64_t{height} * aspectY;
        const int64_t divisor = x <= UINT32_MAX && y <= UINT32_MAX ? 1 : std::gcd(x, y);
        extended.info.dwPictAspectRatioX = DWORD(x / divisor);
        extended.info.dwPictAspectRatioY = DWORD(y / divisor);
    }
    bitmap.biSize = sizeof(BITMAPINFOHEADER);
    bitmap.biWidth = width;
    bitmap.biHeight = bottomUp || IsYuvCode(format->compression) ? height : -height;
    bitmap.biPlanes = 1;
    bitmap.biBitCount = format->bits;
    bitmap.biCompression = format->compression;
    bitmap.biSizeImage = bytes;
    if (format->pixels == PixelFormat::Rgb565) {
        masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
    } else if (format->pixels == PixelFormat::Argb1555) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = format->subtype;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = bytes;
    const bool withMasks = format->compression == BI_BITFIELDS;
    if (square) {
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = withMasks ? sizeof plain : sizeof plain.info;
        type.pbFormat = reinterpret_cast<BYTE*>(&plain);
    } else {
        type.formattype = FORMAT_VideoInfo2;
        type.cbFormat = withMasks ? sizeof extended : sizeof extended.info;
        type.pbFormat = reinterpret_cast<BYTE*>(&extended);
    }
    return MediaType(type);
}

std::optional<ParsedVideoType> ParseVideoMediaType(const AM_MEDIA_TYPE& type) {
    const PictureHeader header = HeaderOf(type);
    if (!header.bitmap) return std::nullopt;
    const BITMAPINFOHEADER& bitmap = *header.bitmap;
    ParsedVideoType parsed;
    const VideoSubtype* format = SubtypeFor(type.subtype);
    parsed.format.image =
        ImageInfo(format ? format->pixels : PixelFormat::None, bitmap.biWidth, std::abs(bitmap.biHeight));
    parsed.bottomUp = !IsYuvCode(bitmap.biCompression) && bitmap.biHeight > 0;
    if (header.timePerFrame > 0) parsed.format.frameRate = FrameRateFromDuration100ns(header.timePerFrame);
    if (const VIDEOINFOHEADER2* extended = header.extended) {
        parsed.interlaced = (extended->dwInterlaceFlags & 1) != 0;
        const DWORD x = extended->dwPictAspectRatioX, y = extended->dwPictAspectRatioY;
        const int32_t width = parsed.format.image.width, height = parsed.format.image.height;
        if (x != 0 && y != 0 && x != y && (int64_t(x) != width || int64_t(y) != height)) {
            const int64_t num = int64_t(x) * height, den = int64_t(y) * width;
            const int64_t divisor = std::gcd(num, den);
            if (divisor > 0 && num / divisor <= INT32_MAX && den / divisor <= INT32_MAX)
                parsed.format.image.SetAspectRatio(int(num / divisor), int(den / divisor));
        }
    }
    return parsed;
}

void MediaType::Assign(const AM_MEDIA_TYPE& type) {
    Clear();
    type_ = type;
    type_.pUnk = nullptr;
    type_.pbFormat = nullptr;
    type_.cbFormat = 0;
    if (type.cbFormat > 0 && type.pbFormat) {
        type_.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
        if (type_.pbFormat) {
            std::memcpy(type_.pbFormat, type.pbFormat, type.cbFormat);
            type_.cbFormat = type.cbFormat;
        }
    }
}

void MediaType::Clear() {
    if (type_.pbFormat) CoTaskMemFree(type_.pbFormat);
    type_ = {};
}

bool MediaType::CopyTo(AM_MEDIA_TYPE& target) const {
    target = type_;
    target.pUnk = nullptr;
    target.pbFormat = nullptr;
    if (type_.cbFormat == 0) return true;
    target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type_.cbFormat));
    if (!target.pbFormat) {
        target.cbFormat = 0;
        return false;
    }
    std::memcpy(target.pbFormat, type_.pbFormat, type_.cbFormat);
    return true;
}

AM_MEDIA_TYPE* MediaType::NewCopy() const {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy && !CopyTo(*copy)) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

const BITMAPINFOHEADER* MediaType::BitmapHeader() const {
    return HeaderOf(type_).bitmap;
}

const WAVEFORMATEX* MediaType::WaveFormat() const {
    if (type_.formattype != FORMAT_WaveFormatEx || type_.cbFormat < sizeof(WAVEFORMATEX) - 2 || !type_.pbFormat)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type_.pbFormat);
}

}  // namespace vesk
