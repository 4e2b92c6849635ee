#pragma once

#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

struct SequenceEntry {
    SoundStreamRef stream;
    /// The silence that takes the place of a stream that is not good.
    int32_t gapMilliseconds = 0;
};

/// The entries one after another, as 11,025 Hz mono.
SoundStreamRef MakeSequenceStream(std::vector<SequenceEntry> entries);

}  // namespace vesk
