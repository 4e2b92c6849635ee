#pragma once

#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

struct SequenceEntry {
    SoundStreamRef stream;
    /// The silence that takes the place of a stream that is not good.
    int32_t gapMilliseconds = 0;
};

using SequenceList = std::vector<SequenceEntry>;

/// Adds a stream that plays straight after the one before it.
void AppendToSequence(SequenceList& list, const SoundStreamRef& stream);
/// The entries one after another, as 11,025 Hz mono.
SoundStreamRef MakeSequenceStream(SequenceList entries);

}  // namespace vesk
