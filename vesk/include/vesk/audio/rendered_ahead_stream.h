#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// The source's sound, rendered on a thread of its own through the limiter into 16-bit samples, as a 16-bit WAV file
/// of it would hold them, while this stream is read: a read waits until the frames it asks for are there. The source
/// is driven only by that thread from then on. The rendering keeps half a minute ahead of the reader at most, so the
/// stream reads forward: what lies further back than that from the rendering is silence. A rendering that fails
/// leaves the status CannotRead, with the frames after it silent.
SoundStreamRef RenderAhead(const SoundStreamRef& source);

}  // namespace vesk
