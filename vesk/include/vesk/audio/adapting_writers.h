#pragma once

#include "vesk/audio/sound_writer.h"

namespace vesk {

// Writers that take frames of one format and write them on into a writer of another. Each fails as soon as the
// writer behind it has failed, so a producer learns of a full disk at the end of the chain.

/// The writer itself when it has that rate; else a resampler in front of it.
SoundWriterRef AdaptWriterRate(int inputRate, const SoundWriterRef& writer);
/// The writer itself when it has that channel count. Stereo goes to mono, 4 or 6 channels and mono to stereo;
/// anything else gives a writer that has failed.
SoundWriterRef AdaptWriterChannels(int inputChannels, const SoundWriterRef& writer);

}  // namespace vesk
