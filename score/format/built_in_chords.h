#pragma once

#include <optional>
#include <span>

#include "score/model/score.h"

namespace varnelo {

/// The guitar chords, then the ukulele chords.
std::span<const ChordSymbolData> BuiltInChords();

/// Nothing for an id that no built-in chord has.
std::optional<ChordSymbolData> ChordFromPreset(int presetId);

/// Whether it is a built-in chord that the user has left as it was.
bool IsUnchangedPreset(const ChordSymbolData& chord);

}  // namespace varnelo
