#pragma once

#include "score/model/namespace.h"
#include "vesk/audio/metronome.h"

// The metronome as the user's options describe it. Both streams are endless.

namespace varnelo {

int8_t MetronomeMasterVolume();

/// For playing notes in: the tempo, metre and subdivisions of the options. The master volume is left to the player.
SoundStreamRef BuildInputMetronomeStream();

/// Follows a performance, and accents only the first beat.
SoundStreamRef BuildPlaybackMetronomeStream(std::vector<TempoMapEntry> tempoMap, int beatsPerBar);

}  // namespace varnelo
