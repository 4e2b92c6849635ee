#pragma once

#include <windows.h>

#include <mmreg.h>
#include <strmif.h>

namespace vesk {

// The media types of DirectShow graphs. A type's format block comes from the COM task allocator, and its interface
// pointer holds a reference.

/// Frees the format block and releases the interface pointer; the record itself stays.
void ReleaseMediaTypeFormat(AM_MEDIA_TYPE& type);
/// The same, and frees a record that the COM task allocator gave.
void DestroyMediaType(AM_MEDIA_TYPE* type);
/// A copy from the COM task allocator; null when memory runs short.
AM_MEDIA_TYPE* DuplicateMediaType(const AM_MEDIA_TYPE& type);
/// Copies the record, its format block and a reference to its interface. E_INVALIDARG without a source.
HRESULT CopyMediaTypeInto(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE* source);
/// A zeroed record with a zeroed format block of that size; null when memory runs short.
AM_MEDIA_TYPE* AllocMediaTypeWithFormat(ULONG formatSize);
/// Audio of that format: its subtype is the extensible format's, or the standard one of the format tag.
AM_MEDIA_TYPE* BuildAudioMediaType(const WAVEFORMATEX& format);

}  // namespace vesk
