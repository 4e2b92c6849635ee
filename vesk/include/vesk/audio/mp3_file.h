#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Decodes an MPEG-1, MPEG-2 or MPEG-2.5 Layer III file on demand. Position 0 is the first sample of the encoded
/// signal: the decoder's delay, and the encoder's delay and padding when the file records them, are removed. On
/// failure a stream whose status is CannotRead or BadFormat. A damaged frame is passed over, and what follows it
/// plays on at once. `isLayerThree`, when given, tells whether the file held a Layer III frame header: then a refusal
/// means that the file is damaged, not of another kind.
SoundStreamRef OpenMp3File(const WideString& path, bool* isLayerThree = nullptr);

}  // namespace vesk
