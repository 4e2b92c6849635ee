#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Decodes a FLAC file on demand, at any width from 4 to 32 bits, to exact float samples. On failure a stream whose
/// status is CannotRead or BadFormat. A frame that is damaged plays as silence of its length, which the stream's
/// StreamControl::WasDamaged tells; the length is never more than the frames hold.
SoundStreamRef OpenFlacFile(const WideString& path);

}  // namespace vesk
