// A video compressor driver that "compresses" 24- and 32-bit RGB into 24-bit RGB of the same size, for the tests of
// the filter-graph writer. Installed as "vidc.vrtc".
#include <windows.h>
#include <mmsystem.h>
#include <vfw.h>

#include <cstring>

namespace {

// Serves the system's video compression messages without keeping any state between calls.
// DriverProc receives every message; the query, format and size answers and the compression itself
// share IsRgb, OutputFormat and RowBytes, so the size promised to a caller agrees with the bytes
// that Compress later writes.
constexpr DWORD Handler = mmioFOURCC('v', 'r', 't', 'c');

// Also turns away a null header, which lets the message handlers pass on their pointer unchecked.
// A negative height is valid: it marks a top-down picture.
bool IsRgb(const BITMAPINFOHEADER* header) {
    return header && header->biCompression == BI_RGB && (header->biBitCount == 24 || header->biBitCount == 32) &&
           header->biWidth > 0 && header->biHeight != 0;
}

// Rows of a DIB are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, so the row
// takes 16.
DWORD RowBytes(LONG width, WORD bits) {
    return DWORD((width * bits / 8 + 3) / 4 * 4);
}

// The two headers must be different objects, as the output is cleared before the input is read.
// The height comes out positive, which means bottom-up rows.
void OutputFormat(const BITMAPINFOHEADER& in, BITMAPINFOHEADER& out) {
    out = {};
    out.biSize = sizeof out;
    out.biWidth = in.biWidth;
    out.biHeight = in.biHeight < 0 ? -in.biHeight : in.biHeight;
    out.biPlanes = 1;
    out.biBitCount = 24;
    out.biCompression = BI_RGB;
    out.biSizeImage = RowBytes(out.biWidth, 24) * DWORD(out.biHeight);
}

// Expects an input header that IsRgb accepts, and an output buffer of the size that
// ICM_COMPRESS_GET_SIZE reports.
LRESULT Compress(ICCOMPRESS& job) {
    const BITMAPINFOHEADER& in = *job.lpbiInput;
    BITMAPINFOHEADER& out = *job.lpbiOutput;
    OutputFormat(in, out);
    const LONG height = out.biHeight;
    const auto* source = static_cast<const BYTE*>(job.lpInput);
    auto* target = static_cast<BYTE*>(job.lpOutput);
    const DWORD sourceRow = RowBytes(in.biWidth, in.biBitCount), targetRow = RowBytes(out.biWidth, 24);
    const int step = in.biBitCount / 8;
    for (LONG y = 0; y < height; ++y) {
        // Rows of a top-down input are turned to the bottom-up order of the output.
        const BYTE* row = source + sourceRow * DWORD(in.biHeight < 0 ? height - 1 - y : y);
        BYTE* to = target + targetRow * DWORD(y);
        // Pixels are stored blue, green, red, so copying 3 bytes drops the fourth byte of a 32-bit
        // pixel.
        for (LONG x = 0; x < in.biWidth; ++x) std::memcpy(to + 3 * x, row + step * x, 3);
    }
    // Each frame is complete in itself, hence always a key frame.
    if (job.lpdwFlags) *job.lpdwFlags = AVIIF_KEYFRAME;
    return ICERR_OK;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT WINAPI
    DriverProc(DWORD_PTR, HDRVR, UINT message, LPARAM first, LPARAM second) {
    switch (message) {
        case DRV_LOAD:
        case DRV_FREE:
        case DRV_ENABLE:
        case DRV_DISABLE:
        case DRV_CLOSE:
            return 1;
        case DRV_OPEN: {
            const auto* open = reinterpret_cast<const ICOPEN*>(second);
            // Zero refuses the opening; an open without ICOPEN data is accepted.
            return !open || open->fccType == ICTYPE_VIDEO ? 1 : 0;
        }
        case DRV_QUERYCONFIGURE:
            return 0;
        case ICM_GETINFO: {
            auto* info = reinterpret_cast<ICINFO*>(first);
            if (!info || DWORD(second) < sizeof(ICINFO)) return 0;
            std::memset(info, 0, sizeof *info);
            info->dwSize = sizeof *info;
            info->fccType = ICTYPE_VIDEO;
            info->fccHandler = Handler;
            info->dwVersion = 1;
            info->dwVersionICM = ICVERSION;
            lstrcpyW(info->szName, L"VRTC");
            lstrcpyW(info->szDescription, L"Test compressor");
            return sizeof *info;
        }
        case ICM_COMPRESS_QUERY: {
            const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(first);
            const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(second);
            if (!IsRgb(in)) return ICERR_BADFORMAT;
            // Without an output format, the question is only whether the input can be read.
            return !out || (out->biCompression == BI_RGB && out->biBitCount == 24 && out->biWidth == in->biWidth)
                       ? ICERR_OK
                       : ICERR_BADFORMAT;
        }
        case ICM_COMPRESS_GET_FORMAT: {
            const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(first);
            // A null output pointer asks for the size of the format, not for the format.
            if (!second) return sizeof(BITMAPINFOHEADER);
            if (!IsRgb(in)) return ICERR_BADFORMAT;
            OutputFormat(*in, *reinterpret_cast<BITMAPINFOHEADER*>(second));
            return ICERR_OK;
        }
        case ICM_COMPRESS_GET_SIZE: {
            const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(first);
            // For 320 x 240 this is 960 * 240 = 230,400 bytes.
            return IsRgb(in)
                       ? LRESULT(RowBytes(in->biWidth, 24) * DWORD(in->biHeight < 0 ? -in->biHeight : in->biHeight))
                       : 0;
        }
        case ICM_COMPRESS_BEGIN:
        case ICM_COMPRESS_END:
            return ICERR_OK;
        case ICM_COMPRESS:
            return first ? Compress(*reinterpret_cast<ICCOMPRESS*>(first)) : ICERR_BADPARAM;
        default:
            return message >= DRV_USER ? ICERR_UNSUPPORTED : DefDriverProc(0, nullptr, message, first, second);
    }
}
