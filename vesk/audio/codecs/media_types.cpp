#include "vesk/audio/media_types.h"

#include <uuids.h>

#include <cstring>

#include "vesk/core/com.h"

namespace vesk {

void ReleaseMediaTypeFormat(AM_MEDIA_TYPE& type) {
    if (type.cbFormat != 0 || type.pbFormat) CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
    if (type.pUnk) type.pUnk->Release();
    type.pUnk = nullptr;
}

void DestroyMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    ReleaseMediaTypeFormat(*type);
    CoTaskMemFree(type);
}

HRESULT CopyMediaTypeInto(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE* source) {
    if (!source) return E_INVALIDARG;
    target = *source;
    if (source->cbFormat != 0 && source->pbFormat) {
        target.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target.pbFormat) {
            target.cbFormat = 0;
            target.pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target.pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target.pbFormat = nullptr;
        target.cbFormat = 0;
    }
    if (target.pUnk) target.pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* DuplicateMediaType(const AM_MEDIA_TYPE& type) {
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy && FAILED(CopyMediaTypeInto(*copy, &type))) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

AM_MEDIA_TYPE* AllocMediaTypeWithFormat(ULONG formatSize) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type) return nullptr;
    *type = {};
    if (formatSize > 0) {
        type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(formatSize));
        if (!type->pbFormat) {
            CoTaskMemFree(type);
            return nullptr;
        }
        std::memset(type->pbFormat, 0, formatSize);
        type->cbFormat = formatSize;
    }
    return type;
}

AM_MEDIA_TYPE* BuildAudioMediaType(const WAVEFORMATEX& format) {
    const bool pcm = format.wFormatTag == WAVE_FORMAT_PCM;
    const ULONG formatSize = sizeof(WAVEFORMATEX) + (pcm ? 0 : format.cbSize);
    AM_MEDIA_TYPE* type = AllocMediaTypeWithFormat(formatSize);
    if (!type) return nullptr;
    type->majortype = MEDIATYPE_Audio;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof format) {
        type->subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    } else {
        // The standard audio subtypes differ from the PCM one only in their first field, the format tag.
        type->subtype = MEDIASUBTYPE_PCM;
        type->subtype.Data1 = format.wFormatTag;
    }
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = format.nBlockAlign;
    std::memcpy(type->pbFormat, &format, formatSize);
    if (pcm) reinterpret_cast<WAVEFORMATEX*>(type->pbFormat)->cbSize = 0;
    return type;
}

}  // namespace vesk
