#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Decodes a FLAC file on demand, at any width from 4 to 32 bits, to exact float samples. On failure a stream whose
/// status is CannotRead or BadFormat. A frame that is damaged is dropped, which the stream's StreamControl::WasDamaged
/// tells: the frames after it play a frame sooner. The length is the stream description's total, or what the frames
/// hold when the encoder left the total at 0; what the frames do not fill of it is silence. `isFlac`, when given,
/// tells whether the file begins as FLAC does, after any ID3v2 tag: then a refusal means that the file is damaged.
SoundStreamRef OpenFlacFile(const WideString& path, bool* isFlac = nullptr);

}  // namespace vesk
