#pragma once

// The video headers need the DirectShow types first.
// clang-format off
#include "vesk/video/directshow/directshow_filters.h"
#include <dvdmedia.h>
// clang-format on

namespace vesk {

// The picture formats that our source offers, as DirectShow names them. RGB rows are whole words and may run either
// way; YUV rows always run from the top, its planes one after the other.
struct VideoSubtype {
    PixelFormat pixels;
    GUID subtype;
    WORD bits;
    DWORD compression;
};
const VideoSubtype* SubtypeFor(PixelFormat pixels);
const VideoSubtype* SubtypeFor(const GUID& subtype);

// The bitmap header of a picture type's block and, for the larger blocks, that block.
struct PictureHeader {
    const BITMAPINFOHEADER* bitmap = nullptr;
    const VIDEOINFOHEADER2* extended = nullptr;
    REFERENCE_TIME timePerFrame = 0;
};
PictureHeader HeaderOf(const AM_MEDIA_TYPE& type);

/// A type that names only its major type.
MediaType MajorTypeOnly(const GUID& major);

}  // namespace vesk
